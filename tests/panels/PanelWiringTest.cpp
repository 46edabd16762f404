// The panel families register their editions per model by their own lists of classes; the
// catalogue's rows say which toolbar panels each model has. The two must name the same panels,
// and a family's table of framing-A rows must hold every row of the protocol.

#include "app/ShellModels.h"
#include "app/ShellPanels.h"
#include "catalogue/ModelCatalogueData.h"
#include "panels/PanelFamilies.h"
#include "panels/common/FramingARows.h"

#include <gtest/gtest.h>

TEST (PanelWiring, EveryModelHasTheToolbarPanelsItsRowNamesAndNoOther)
{
    using shell::ToolbarPanel;
    shell::PanelFactory::reset();
    registerPanelFamilies();
    int models = 0;
    for (auto& model : lumen::catalogue::models())
    {
        const int id = model.deviceId;
        ASSERT_NE (shell::modelForDeviceId (id), nullptr) << id;
        for (auto kind : { ToolbarPanel::settings, ToolbarPanel::saveAs, ToolbarPanel::presetList, ToolbarPanel::exportPanel,
                           ToolbarPanel::saveSelect, ToolbarPanel::pedal, ToolbarPanel::drumLoop, ToolbarPanel::capture })
            EXPECT_EQ (shell::PanelFactory::isToolbarPanelRegistered (kind, id), shell::modelHasToolbarPanel (kind, id))
                << shell::modelForDeviceId (id)->name << ": " << shell::toolbarPanelName (kind);
        ++models;
    }
    EXPECT_EQ (models, (int) shell::modelRows().size());
    shell::PanelFactory::reset();
}

TEST (PanelWiring, AFamilyTableMustHoldEveryFramingARowOnce)
{
    // The rows a family keeps, told by their model only.
    struct Row { int deviceId; };
    std::vector<Row> rows;
    for (const auto* t : traits::all())
        rows.push_back ({ t->deviceId });
    const Row borel { DEVICE_ID_BOREL };

    // Given in any order, taken in the protocol's.
    const auto ordered = panelfamily::everyFramingARow ({ &rows[4], &rows[2], &rows[0], &rows[3], &rows[1] });
    ASSERT_EQ (ordered.size(), (size_t) traits::all().size());
    for (size_t i = 0; i < ordered.size(); ++i)
        EXPECT_EQ (ordered[i]->deviceId, (int) traits::all()[i]->deviceId) << i;

    EXPECT_THROW (panelfamily::everyFramingARow ({ &rows[0], &rows[1], &rows[2], &rows[3] }), std::logic_error);
    EXPECT_THROW (panelfamily::everyFramingARow ({ &rows[0], &rows[1], &rows[2], &rows[3], &rows[4], &rows[4] }), std::logic_error);
    EXPECT_THROW (panelfamily::everyFramingARow ({ &rows[0], &rows[1], &rows[2], &rows[3], &rows[4], &borel }), std::logic_error);
}
