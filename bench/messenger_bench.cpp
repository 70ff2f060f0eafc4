/** @file The mailbox's message list over a full store, 1,999 messages in 40 groups with one group expanded: the rows rebuilt and one scroll step, beside a memcpy of the frame. */
// bench-links: gumps_game sample_install_writer
#include "client/data/unicode_font.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/game/messenger_lists.h"
#include "client/world/messenger_store.h"

#include "bench/sample_gump_scene.h"

#include "bench/frame_anchor.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kMessages = 1999;
constexpr int kGroups = 40;

/** The message line stands, so the list shows the store. */
struct LineUpHost final : MessengerHost {
    bool LineUp() override { return true; }
};

/** The mailbox as the list sees it: a window at the default place and size. */
class Mailbox final : public CChatFrameGump {
public:
    Mailbox()
    {
        x = 120;
        y = 90;
        width = 400;
        height = 400;
        AttachToParent(nullptr);
    }
};

/** The sample's art and fonts, the full store and the list with the middle group expanded, made once. */
struct Scene {
    Scene()
    {
        benchscene::StartSampleGumpScene("kz_messenger_bench", kWidth, kHeight);
        const std::filesystem::path install =
            std::filesystem::temp_directory_path() / "kz_messenger_bench" / "install";
        const char* files[] = {"unifont.mul", "unifont1.mul", "unifont2.mul"};
        for (int font = 0; font < kUnicodeFontCount; ++font) {
            std::ifstream in(install / files[font], std::ios::binary);
            unicode[font].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (!unicode[font].empty())
                setUnicodeFontData(font, unicode[font].data(), unicode[font].size());
        }
        messengerHostSlot().install(&host);
        std::string text;
        for (int id = 1; id <= kMessages; ++id) {
            const int group = id % kGroups;
            text += std::to_string(id) + "\r\nTo: <r" + std::to_string(group) + "@x> \"Recipient " +
                    std::to_string(100 + group) + "\" (x)\r\nFrom: <s@x> \"Sender " + std::to_string(id % 7) +
                    "\" (y)\r\nDate: Mon, Jan " + std::to_string(1 + id % 28) + " 10:" + std::to_string(10 + id % 50) +
                    ":00 2009 EST\r\nSubject: Subject line of message " + std::to_string(id) + "\r\nRead: " +
                    std::to_string(id % 3 == 0 ? 0 : 1) + "\r\n";
        }
        Messenger::ClearMessages();
        Messenger::ParseMessageList(std::u16string(text.begin(), text.end()));
        Messenger::SetState(Messenger::kListed);
        window = new Mailbox();
        list = new CMessageListBox(window);
        list->Place(10, 40, 390, 390);
        // The middle group expanded, scrolled to its header.
        const int first = Messenger::MessageCount() / kGroups * (kGroups / 2);
        list->SetSelection(first, first);
        list->Redraw();
        list->ScrollBarMoved(messenger_list::kRowHeight * (kGroups / 2 - 1), list->ScrollRange(), list->ScrollBar());
        headerPosition = list->ScrollPosition();
    }
    std::vector<uint8_t> unicode[kUnicodeFontCount];
    LineUpHost host;
    Mailbox* window = nullptr;
    CMessageListBox* list = nullptr;
    int headerPosition = 0;
};

Scene& scene()
{
    static Scene s;
    return s;
}

KZ_BENCHMARK_FRAME_MEMCPY(kWidth, kHeight);

/** The rows rebuilt from the store: the groups walked, the visible group headers and messages made. */
void BM_MessageListBuildRows1999(benchmark::State& state)
{
    CMessageListBox* list = scene().list;
    for (auto _ : state) {
        list->BuildRows();
        benchmark::ClobberMemory();
    }
    state.counters["messages"] = Messenger::MessageCount();
    state.counters["rows"] = static_cast<double>(list->GroupRowsBefore().size() + list->MessageRows().size() +
                                                 list->GroupRowsAfter().size());
}
BENCHMARK(BM_MessageListBuildRows1999)->Unit(benchmark::kMillisecond)->Repetitions(30)->ReportAggregatesOnly(true);

/** One scroll step (a row down from the group's header, back up from the row below it): the list drawn again with its rows. */
void BM_MessageListScrollStep1999(benchmark::State& state)
{
    CMessageListBox* list = scene().list;
    const int header = scene().headerPosition;
    for (auto _ : state) {
        list->ScrollBarStep(list->ScrollPosition() <= header, list->ScrollBar());
        benchmark::ClobberMemory();
    }
    state.counters["position"] = list->ScrollPosition();
}
BENCHMARK(BM_MessageListScrollStep1999)->Unit(benchmark::kMillisecond)->Repetitions(30)->ReportAggregatesOnly(true);

} // namespace
