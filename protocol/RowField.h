#pragma once

#include <utility>

/** One field of a per-model traits row. Every row sets every field by name; a row that leaves
    one unset is refused when the rows are made (each traits struct's `checked`), so no model
    ever reads a value meant for another. Reads go through the value as if the field were a
    plain member. Literal for literal T, so a row can be made as a constant. */
template <typename T>
class RowField
{
public:
    constexpr RowField() = default;
    constexpr RowField& operator= (T v)
    {
        value = std::move (v);
        isSet = true;
        return *this;
    }

    constexpr operator const T&() const noexcept { return value; }
    constexpr const T& get() const noexcept { return value; }
    constexpr bool isGiven() const noexcept { return isSet; }

    /** Function fields are called, array and pointer fields indexed, as the plain member would be. */
    template <typename... Args>
    constexpr decltype (auto) operator() (Args&&... args) const { return value (std::forward<Args> (args)...); }
    template <typename Index>
    constexpr decltype (auto) operator[] (Index i) const { return value[i]; }

private:
    T value {};
    bool isSet = false;
};
