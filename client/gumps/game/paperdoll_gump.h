/** @file The paperdoll: a mobile dressed in its equipment, with the buttons of the player's own main windows. */
#pragma once

#include "client/core/service_slot.h"
#include "client/gumps/framework/draggable_gump.h"

#include <array>
#include <cstdint>
#include <string>

class CMobile;
class CButtonGump;

/**
 * One mobile's paperdoll. It keeps the mobile's serial and looks the mobile up again before each
 * use, closing once the mobile is gone. The player's own paperdoll carries the buttons of the
 * main windows (help, options, quit, journal, skills, chat, war or peace) and a minimize spot;
 * every paperdoll has the status button. Items are lifted off it (own paperdoll, alive) and
 * dropped on it (the drag gump previews a wearable item on its free layer here). Main thread only.
 */
class CPaperdollGump : public CDraggableGump {
public:
    /** The button ids (HandleButtonPress). */
    enum Button { kStatus = 1, kHelp, kOptions, kQuit, kJournal, kSkills, kChat, kWar, kMinimize };
    /** The mailbag's hit layer. */
    static constexpr int kMailbagLayer = 0xFFFF;
    /** The own paperdoll's minimize spot: a square of this side, this far in from the picture's lower right corner. */
    static constexpr int kMinimizeSpotSize = 22, kMinimizeSpotInset = 2;

    CPaperdollGump(int x, int y, CMobile* mobile, const std::string& title);
    ~CPaperdollGump() override;

    /** The mobile shown, or null once it is gone. */
    CMobile* mobile() const;
    uint32_t serial() const { return serial_; }
    bool own() const { return own_; }
    /** Redraws on the next draw (the equipment or the preview changed). */
    void SetNeedsRedraw() { needsRedraw_ = true; }
    /** Draws frame 0 now (done by Draw when marked). */
    void Redraw();
    /** The equipment layer under a gump point (-1 none); minimized: -1. */
    int GetLayerAt(int x, int y, bool includeLayer21) const;
    /** The button of an id, or null (another mobile's paperdoll has only the status button). */
    CButtonGump* button(int id) const;
    void Draw(const GumpCanvas& canvas) override;
    bool HitTest(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnMouseOver(int x, int y) override;
    void Update() override;
    void HandleButtonPress(int buttonId) override;
    void OnSingleClick(int x, int y) override;
    void OnDoubleClick(int x, int y) override;
    bool OnDragStart(int x, int y) override;
    GumpTraits Traits() const override { return {GumpKind::Paperdoll, GumpFlag::AcceptsDrop}; }

    /** The layer under the last press (-1 none, kMailbagLayer the mailbag). */
    int hitLayer = -1;

private:
    void addButton(int id, int y, int normal, int pressed, int hover);
    void updateWarButton();
    void quit();

    uint32_t serial_ = 0;
    bool own_ = false;
    std::string title_;
    bool needsRedraw_ = true;
    /** What the last redraw previewed: the layer and the dragged item (a change redraws). */
    int previewLayer_ = -1;
    uint32_t previewSerial_ = 0;
    int shownWar_ = -1;
    std::array<CButtonGump*, kMinimize + 1> buttons_{};
};

/**
 * Opens the paperdoll of a mobile (0x88), or raises the open one (restored and kept on screen).
 * Null when the serial names no mobile. The next one opened after a request with the placement
 * flag goes beside the game area.
 */
CPaperdollGump* OpenPaperdollGump(uint32_t serial, const std::string& title);
/** The open paperdoll of the serial, or null. */
CPaperdollGump* FindPaperdollGump(uint32_t serial);
/** Every open paperdoll of the mobile redraws its equipment. */
void RefreshPaperdolls(uint32_t serial);
/**
 * Hides layers another worn item covers: 3 and 4 under layer 24, 13 and 19 under layer 22, and
 * 11 under layer 22 when it holds graphic 8270.
 */
bool IsLayerHidden(int layer, const CMobile& mobile);

/**
 * The messenger as the paperdoll's mailbag sees it (only while EnableMessenger is on). The
 * default has no mail and opens nothing; the messenger windows install theirs.
 */
class MailbagServices {
public:
    virtual ~MailbagServices() = default;
    virtual int UnreadCount() { return 0; }
    virtual void OpenMailbox() {}
    /** The greeting card was given to a mobile (0xBB sent); its name as the client knows it, or empty. */
    virtual void GreetingCardGiven(uint32_t /*serial*/, const std::string& /*name*/) {}
};
ServiceSlot<MailbagServices>& mailbagSlot();
MailbagServices& mailbag();
