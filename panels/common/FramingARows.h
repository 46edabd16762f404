#pragma once

#include "protocol/codec/FramingATraits.h"

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace panelfamily
{
/** A framing-A panel family's rows (each telling its model by `deviceId`), in the order of the
    protocol's rows (traits::all()). The family's table must hold exactly one row per framing-A
    model: a protocol row without one, a model with two, or a row of a model that is no
    framing-A model is refused with std::logic_error, so that a row added to the protocol
    cannot be passed over by a family without a word. */
template <typename Row>
std::vector<const Row*> everyFramingARow (std::initializer_list<const Row*> rows)
{
    std::vector<const Row*> ordered;
    for (const auto* model : traits::all())
    {
        const Row* found = nullptr;
        for (const auto* row : rows)
        {
            if ((int) row->deviceId != (int) model->deviceId)
                continue;
            if (found != nullptr)
                throw std::logic_error (std::string ("two panel rows for ") + model->modelName.get());
            found = row;
        }
        if (found == nullptr)
            throw std::logic_error (std::string ("no panel row for ") + model->modelName.get());
        ordered.push_back (found);
    }
    if (ordered.size() != rows.size())
        throw std::logic_error ("a panel row names no framing-A model");
    return ordered;
}
} // namespace panelfamily
