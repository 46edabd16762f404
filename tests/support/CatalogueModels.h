#pragma once

#include "catalogue/ModelCatalogueData.h"
#include "protocol/codec/FramingATraits.h"
#include "tests/sim/SimModelTraits.h"
#include "tests/sim/SimulatedDevice.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace lumen::test
{
/** A model of the catalogue as the panel, preset and shell tests take it: its framing-A protocol
    row (null for a model of the other framing) and its simulated device. */
struct CatalogueModel
{
    const char* name;                      ///< the model's name, "Ostra"
    int deviceId;
    const FramingATraits* row;             ///< the model's framing-A protocol row, or null
    const lumen::sim::SimModelTraits* sim; ///< the table of its simulated device

    std::unique_ptr<lumen::sim::SimulatedDevice> makeDevice (uint32_t seed = 1) const
    {
        return std::make_unique<lumen::sim::SimulatedDevice> (*sim, seed);
    }
};

/** What a failed test prints for a model parameter. */
inline void PrintTo (const CatalogueModel& m, std::ostream* os) { *os << m.name; }

/** Stops the test program, naming the model and what it lacks: a model of the catalogue that a
    test cannot run is a fault of the rows, not a case to leave out quietly. */
[[noreturn]] inline void stopForMissingRow (const char* model, const char* what)
{
    std::fprintf (stderr, "The model %s has no %s\n", model, what);
    std::abort();
}

/** Every model of the catalogue, in the catalogue's order, each with the simulated device of its
    port text: a model added to the catalogue is met by every test that takes this list. */
inline std::vector<CatalogueModel> catalogueModels()
{
    std::vector<CatalogueModel> models;
    for (const auto& entry : lumen::catalogue::models())
    {
        const auto* sim = lumen::sim::findSimModel (entry.portText);
        if (sim == nullptr)
            stopForMissingRow (entry.portText, "simulated device (tests/sim)");
        models.push_back ({ sim->modelName, entry.deviceId, traits::forDeviceId (entry.deviceId), sim });
    }
    return models;
}

/** The models of catalogueModels() that speak framing A (those with a framing-A protocol row). */
inline std::vector<CatalogueModel> framingACatalogueModels()
{
    std::vector<CatalogueModel> models;
    for (const auto& m : catalogueModels())
        if (m.row != nullptr)
            models.push_back (m);
    return models;
}

/** The models of framingACatalogueModels() that `keep` takes: a test's subset, with its reason in
    the row field `keep` looks at (the protocol row's, or another catalogue row's of the model). */
template <typename Keep>
std::vector<CatalogueModel> framingACatalogueModelsWhere (Keep keep)
{
    std::vector<CatalogueModel> models;
    for (const auto& m : framingACatalogueModels())
        if (keep (m))
            models.push_back (m);
    return models;
}

/** A panel family's row of a model (what the family's forDevice gives it), which the model must
    have: a missing one stops the program naming the model and the family. */
template <typename Row>
const Row& requiredRow (const Row* row, const CatalogueModel& m, const char* family)
{
    if (row == nullptr)
        stopForMissingRow (m.name, family);
    return *row;
}

/** A panel the shell's factory made for a model, as the class a test drives; a model the factory
    makes no such panel for stops the program, naming the model and the panel. */
template <typename Panel>
std::unique_ptr<Panel> madeAs (std::unique_ptr<juce::Component> made, const char* model, const char* what)
{
    if (dynamic_cast<Panel*> (made.get()) == nullptr)
        stopForMissingRow (model, what);
    return std::unique_ptr<Panel> (static_cast<Panel*> (made.release()));
}

/** Names a value-parameterised test by its model (a parameter with a `name`). */
struct ByModelName
{
    template <typename Info>
    std::string operator() (const Info& info) const { return info.param.name; }
};
} // namespace lumen::test
