/** @file The options window: tabs of option items read from the "options" description, applied to the settings only on Apply; its filter page. */
#pragma once

#include "client/core/player_files.h"
#include "client/gumps/framework/gump.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/hue_gumps.h"
#include "client/gumps/framework/input_control.h"
#include "client/gumps/framework/macros.h"
#include "client/gumps/framework/option_description.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CButtonGump;
class CEditListGump;
class CHueGump;
class CMacroListGump;
class CThumbGump;
class CToggleControlGump;
class CUnicodeEditListGump;
class CUnicodeInputControlGump;
class OptionsGump;

/**
 * One item of a tab: a caption and the value of one setting, read when the window opens and
 * written back only by Apply, and only when the player changed it. Positions are in the window's bitmap; top is the item's top.
 */
class OptionItem {
public:
    OptionItem(OptionsGump& owner, const OptionItemSpec& spec) : tab(spec.tab), caption(spec.caption), name(spec.name), owner_(owner) {}
    virtual ~OptionItem() = default;
    OptionItem(const OptionItem&) = delete;
    OptionItem& operator=(const OptionItem&) = delete;

    virtual int GetHeight() const = 0;
    virtual void Draw(GumpBitmap& bitmap, int top) const = 0;
    virtual void Apply() = 0;
    /** A click (window coordinates); true when the item keeps the mouse until the release. */
    virtual bool HandleClick(int x, int y, int top) = 0;
    virtual void ResetToDefault() {}
    /**
     * Whether the item differs from what the window read (or Apply last wrote): Apply writes
     * only those, so a setting changed elsewhere while the window is open (a key's switch) keeps
     * its new value.
     */
    virtual bool Changed() const { return value != shownValue_; }
    /** The settings hold what the item shows: written by Apply (each item's reading sets it too). */
    virtual void Shown() { shownValue_ = value; }

    int tab = 0;
    std::u16string caption;
    std::u16string name;
    int32_t value = 0;

protected:
    /** The caption's wrapped height at width 434 in the items' font. */
    int captionHeight() const;
    void drawCaption(GumpBitmap& bitmap, int x, int top) const;
    /** Stores a default that differs from the value and tells the window something changed. */
    void takeDefault(int32_t defaultValue);
    OptionsGump& owner_;
    int32_t shownValue_ = 0;
};

/**
 * The macro page's key field: while it has the keyboard focus the window procedure hands it every
 * pressed key, which it keeps (its virtual key and key data) and reports to its window; the key
 * does nothing else, and typed characters do not edit it. A key no scan code gives is ignored,
 * since its macro could not be saved.
 */
class MacroKeyField final : public CInputControlGump {
public:
    static constexpr int kArt = 2443;
    MacroKeyField(int x, int y, CGump* owner);

    bool TakesRawKeys() const override { return true; }
    void OnRawKey(uint32_t virtualKey, uint32_t flags) override;
    void OnChar(uint16_t) override {}

    uint32_t capturedKey = 0;
    /** The key message's data: the scan code in bits 16 up, the repeat bit 30. */
    uint32_t capturedKeyData = 0;
};

/** The options window (gump id 5000): at most one is open. */
class OptionsGump : public CGump, public HuePickerOwner {
public:
    static constexpr int kTabs = OptionDescription::kTabs;
    static constexpr int kTop = 104;
    static constexpr int kBottom = 400;
    static constexpr int kCaptionColour = 0x0842;
    // Pages of the children.
    static constexpr uint8_t kMacroPage = 4;
    static constexpr uint8_t kFilterPage = 9;
    static constexpr uint8_t kPasswordPage = 50;
    static constexpr uint8_t kLockPage = 60;
    static constexpr uint8_t kHiddenPage = 99;
    // Button ids.
    enum Button {
        kUnlock = 1, kRevealWords = 2, kChangePassword = 3, kPasswordCancel = 4, kPasswordOk = 5,
        kNewMacro = 10, kDeleteMacro = 11, kPreviousMacro = 12, kNextMacro = 13,
        kClose = 20, kApplyClose = 21, kApply = 22, kDefaults = 23
    };

    /** Reads the description of the user's language and builds the window on tab 0. */
    static OptionsGump* Create();
    /** The window from a description already read (the tests'). */
    explicit OptionsGump(const OptionDescription& description);
    ~OptionsGump() override;

    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void OnDrag(int x, int y) override;
    void OnChildChanged(CGump* child) override;
    /** Tab goes between the two new password fields. */
    void OnChildTab() override;
    /** Enter in a password field presses its page's OK (the lock's unlock). */
    void OnChildEnter() override;
    void HandleButtonPress(int buttonId) override;
    GumpTraits Traits() const override { return {GumpKind::Options}; }

    void SetTab(int tab);
    void Redraw();
    void Apply();
    void ResetTabToDefaults();
    /** Direction 1 one item down, 0 one item up. */
    void ScrollBy(int direction);
    /** A thumb drag: position out of range. */
    void ScrollTo(int position, int range);
    /** The hue picker opened by a colour item closed: the hue, or -1 when cancelled. */
    void OnOptionHuePicked(int hue);
    /** Shows the current macro: its key's name, its three switches, its commands and a blank row after them. */
    void RefreshMacroPage();
    /** A colour item's swatch was clicked: opens the hue picker for it (or keeps the open one on the screen). */
    void OpenHuePicker(OptionItem* item, int hue);

    // HuePickerOwner.
    void SetHueField(int, int) override {}
    void ApplyPickedHue(int hue) override { OnOptionHuePicked(hue); }

    /** The item under window row y on the current tab (the walk of Redraw), with its top; null when none. */
    OptionItem* ItemAt(int y, int& top);

    const std::vector<std::unique_ptr<OptionItem>>& Items() const { return items_; }
    int currentTab = -1;
    int scrollPosition = 0;
    int scrollMaximum = 0;
    int pressed = 0;
    int pressX = 0;
    int pressY = 0;
    OptionItem* capturedItem = nullptr;
    int capturedTop = 0;
    int changedFlag = 0;
    CGump* scrollBar = nullptr;
    GumpRef<CHueGump> huePicker;
    OptionItem* hueItem = nullptr;

    // The filter page (tab 9).
    CInputControlGump* lockPasswordField = nullptr;
    CInputControlGump* newPasswordField = nullptr;
    CInputControlGump* confirmPasswordField = nullptr;
    CEditListGump* ignoreList = nullptr;
    CToggleControlGump* obscenitySwitch = nullptr;
    CToggleControlGump* passwordLockSwitch = nullptr;
    CUnicodeEditListGump* wordList = nullptr;
    CButtonGump* revealButton = nullptr;
    CGump* revealCaption = nullptr;
    /** The filter page asks for the filter password until it is given once. */
    bool filterUnlocked = false;

    // The macro page (tab 4): a working copy of the macros that Apply makes the live ones.
    std::vector<Macro> workingMacros;
    /** Index of the macro shown in workingMacros, or -1 when there is none. */
    int currentMacro = -1;
    CMacroListGump* commandList = nullptr;
    CToggleControlGump* shiftSwitch = nullptr;
    CToggleControlGump* altSwitch = nullptr;
    CToggleControlGump* ctrlSwitch = nullptr;
    MacroKeyField* keyField = nullptr;

private:
    std::array<std::u16string, kTabs> tabNames_;
    std::array<std::u16string, kTabs> tabTexts_;
    std::u16string restartMessage_;
    std::vector<std::unique_ptr<OptionItem>> items_;
    /** The captions of the items of tab 9 and tab 4, drawn at the pages' fixed places. */
    std::vector<std::u16string> captions_[kTabs];
    /**
     * The stored entries past what the filter page's lists hold (20 names, 80 words): Apply
     * keeps them behind the lists' rows, so entries the player could not see stay as they were.
     */
    std::vector<IgnoreEntry> ignoredBeyondRows_;
    std::vector<std::u16string> wordsBeyondRows_;

    void buildItems(const OptionDescription& description);
    void buildButtons();
    void buildFilterPage();
    /** The macro page (tab 4): the working copy, the command list, the buttons, switches, key field and captions. */
    void buildMacroPage();
    /** Apply's macro step: the working copy replaces the live macros (records without key or command left out). */
    void applyMacroPage();
    void handleMacroButton(int buttonId);
    void macroPageChanged(CGump* child);
    /**
     * Apply's filter step: the switches and the two lists, followed by the stored entries the
     * lists had no rows for, become the live filter data (bounded by their stores).
     */
    void applyFilterPage();
    void handleFilterButton(int buttonId);
    /** The page's password field takes the keyboard as its page shows; a field whose page went gives it up. */
    void focusPasswordOfPage();
    /** A caption rendered once into a picture child at (x, y) on page. */
    /**
     * A caption at (x, y) on a page; a caption that names a switch (switchY >= 0) is moved up or
     * down so that its middle is the middle of the switch standing at switchY.
     */
    void addCaption(const std::u16string& text, int x, int y, uint8_t captionPage, int switchY = -1);
    int tabAt(int x, int y) const;
    void drawTabs(GumpBitmap& bitmap) const;
};

/** Opens the window for CGumpManager::OpenGump (gump id 5000). */
CGump* MakeOptionsGump(const GumpOpenRequest& request);
