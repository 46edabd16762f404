// The pilot lamp of the pedal pages, drawn from the program's own display documents and artwork:
// on every pedal page of every framing-A model it is lit while the block is on and dark while it
// is off, and it follows the block when the device switches it and when the user clicks the
// footswitch.

#include "PanelFixture.h"
#include "support/CatalogueModels.h"
#include "app/ShellPanels.h"
#include "panels/PanelFamilies.h"
#include "tests/support/PilotLampProbe.h"

using namespace lumen::test;

TEST (PilotLamp, EveryPedalPageShowsItsBlocksStateOnTheLampAndFollowsTheDeviceAndTheFootswitch)
{
    const int pedalBlocks[] = { MODULE_WAH, MODULE_CMP, MODULE_EFX, MODULE_EQ, MODULE_GATE, MODULE_MOD, MODULE_DLY, MODULE_RVB };

    for (const auto& m : framingACatalogueModels())
    {
        SCOPED_TRACE (m.name);
        auto device = m.makeDevice();
        PanelEnvironment env (*device, requiredRow (panelTraits::forDevice (m.deviceId), m, "editing panel row"), true);
        registerPanelFamilies();
        auto panel = env.loaded (madeAs<KivEditingPanel> (shell::PanelFactory::createEditingPanel (m.deviceId), m.name, "editing panel"));
        int pagesSeen = 0;

        for (int block : pedalBlocks)
        {
            if (! panel->hasBlock (block))
                continue;
            // The block's pedal pages: every model the block byte can name (rack pages, which
            // frame an editor, keep their lamp beside the switch and are not pedals).
            std::vector<std::pair<uint8_t, juce::String>> pages;
            for (int v = 0; v < 0x40; ++v)
            {
                env.setSceneByte (block, (uint8_t) v);
                const auto name = panel->modelNameOfBlock (block);
                auto* record = getPanelServices().getDisplayConfig (name);
                if (record == nullptr || record->image.endsWith ("_Rack_png"))
                    continue;
                if (std::none_of (pages.begin(), pages.end(), [&] (auto& p) { return p.second == name; }))
                    pages.push_back ({ (uint8_t) v, name });
            }
            ASSERT_FALSE (pages.empty()) << "block " << block;

            for (size_t i = 0; i < pages.size(); ++i)
            {
                const auto [model, name] = pages[i];
                SCOPED_TRACE (name.toStdString());
                auto show = [&, model = model] (bool on)
                {
                    env.setSceneByte (block, (uint8_t) (on ? model : model | 0x40));
                    Mouse::click (*panel, panel->iconOfBlock (block)->getBounds().getCentre());   // selects the block
                };
                auto becomes = [&] (Lamp expected)
                {
                    pumpUntil ([&] { return lampShown (*panel) == expected; }, 2000);
                    return lampShown (*panel);
                };
                show (true);
                ASSERT_NE (pageFootswitch (*panel), nullptr);
                EXPECT_EQ (lampText (becomes (Lamp::lit)), lampText (Lamp::lit));
                ++pagesSeen;

                if (i != 0 && i + 1 != pages.size())
                {
                    show (false);
                    EXPECT_EQ (lampText (becomes (Lamp::dark)), lampText (Lamp::dark));
                    continue;
                }
                // The first and the last page of the block, which stand at both ends of the
                // document's pages, are switched from the device and from the footswitch.
                device->turnControl (block, (uint8_t) (model | 0x40));
                EXPECT_EQ (lampText (becomes (Lamp::dark)), lampText (Lamp::dark)) << "device switched the block off";
                device->turnControl (block, model);
                EXPECT_EQ (lampText (becomes (Lamp::lit)), lampText (Lamp::lit)) << "device switched the block on";

                for (bool on : { false, true })
                {
                    // The device's switch and the click before it start reads whose answers
                    // build the page anew: the click goes to the page that stands after them.
                    ASSERT_TRUE (env.settleLink());
                    auto* footswitch = pageFootswitch (*panel);
                    ASSERT_NE (footswitch, nullptr);
                    footswitch->triggerClick();
                    ASSERT_TRUE (pumpUntil ([&] { return (env.sceneByte (block) & 0x40) == (on ? 0 : 0x40); }, 2000));
                    EXPECT_EQ (lampText (becomes (on ? Lamp::lit : Lamp::dark)), lampText (on ? Lamp::lit : Lamp::dark))
                        << "footswitch clicked " << (on ? "on" : "off");
                }
                ASSERT_TRUE (env.settleLink());
            }
        }
        EXPECT_GT (pagesSeen, 20);
    }
}
