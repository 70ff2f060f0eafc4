/** @file The login screens: main menu, account login, the shard list and map, the character screen and its questions. */
#pragma once

#include "client/core/gump_services.h"
#include "client/gumps/login/login_state.h"
#include "client/gumps/login/login_widgets.h"

#include <functional>
#include <string>
#include <vector>

class CToggleControlGump;

/** The first screen: background art, the account login gump as its child, six standard buttons. */
class CMainMenuGump : public CLoginScreenGump {
public:
    CMainMenuGump();
    ~CMainMenuGump() override;
    void OnMouseOver(int x, int y) override;
};

/** Account name, password, "Save Password" and the arrow that runs the login step. */
class CAcctLoginGump : public CLoginScreenGump {
public:
    enum { kArrow = 1 };
    /** The Save Password box's tool tips: keeping the password, and why the box cannot be ticked. */
    static constexpr int kSavePasswordTip = 1053;
    static constexpr int kSavePasswordOffTip = 100061;
    CAcctLoginGump();
    ~CAcctLoginGump() override;

    bool HitTest(int x, int y) override;
    void OnChildTab() override;
    void OnChildEnter() override;
    void OnChildEscape() override;
    void OnChildPress(CGump* child) override;
    void Update() override;
    void HandleButtonPress(int id) override;
    GumpTraits Traits() const override { return {GumpKind::AcctLogin, kScreenFlags}; }

    CInputControlGump* account = nullptr;
    CInputControlGump* password = nullptr;
    CToggleControlGump* savePassword = nullptr;
    CButtonGump* arrow = nullptr;
};

/** A scrolling list of up to 100 entries; with sort buttons it is the shard list. */
class CScrollChoiceGump : public CGump {
public:
    struct Entry {
        int id = 0;
        std::string text;
        uint16_t colour = 0;
    };
    enum { kUp = 1, kDown, kSort1, kSort2, kSort3 };

    CScrollChoiceGump(CGump* owner, int frameArt, int x, int y, int width, int height, int ownerValue, int sortButtons,
                      int wideText);
    ~CScrollChoiceGump() override;

    void AddItem(int id, const char* text, uint16_t colour);
    void RenderList();
    /**
     * Rebuilds the list from the shard table in the order of sort key 1-3. Key 3 orders by the
     * answer times: they are measured first, while the loop goes on, and the list is rebuilt and
     * drawn again once they are in (the list stays as it is meanwhile).
     */
    void SortBy(int key);

    bool HitTest(int x, int y) override;
    void OnMouseOver(int x, int y) override;
    void OnMouseLeave() override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void OnMouseTick() override;
    void OnThumbMove(int position, int range, CGump* thumb) override;
    void HandleButtonPress(int id) override;

    /** The row under a point of the gump, or -1. */
    int RowAt(int x, int y) const;
    /** The height of a row: the font's line and a gap of kRowGap pixels, so that two rows' letters never touch. */
    int RowPitch() const;
    static constexpr int kRowGap = 3;
    /** Chooses entry index (the press and the tick call this). */
    virtual void Choose(int index);

    std::vector<Entry> entries;
    int firstVisible = 0;
    int hoverRow = -1;
    int listLeft = 0, listTop = 0, listRight = 0, listBottom = 0;
    int columnX = 0, columnTop = 0, columnBottom = 0;
    int font = 5;
    CGump* owner = nullptr;
    int frameArt = 0;
    int ownerValue = 0;
    int sortButtons = 0;
    int wideText = 0;
    std::string caption;
    int markedIds[3] = {-1, -1, -1};
    CInputControlGump* target = nullptr;
    int noChoice = 1;
    int closeAllowed = 0;
    int pressed = 0;
    uint32_t clickTime = 0;
    int clickCount = 0;
    int pressX = 0, pressY = 0;
    int tickParity = 0;

private:
    /** Set while the measured answer times are sorted by (SortBy(3) then measures no more). */
    bool sortingMeasured_ = false;
};

/**
 * A screen that holds the keyboard focus with no text to edit: Enter alone does something (pasted
 * text stops at its first line end), what OnEnterTyped says.
 */
class CEnterOnlyControl : public CFocusedControl {
public:
    bool IsSingleLine() const override { return true; }
    bool IsMultiLine() const override { return false; }
    void OnTypedChar(uint16_t character) override
    {
        if (character == 13)
            OnEnterTyped();
    }
    bool TakesRawKeys() const override { return false; }
    void OnRawKey(uint32_t, uint32_t) override {}

protected:
    virtual void OnEnterTyped() = 0;
};

/** The shard choice screen. It holds the keyboard focus: Enter chooses the current shard, as the arrow does. */
class CThalMapGump : public CLoginScreenGump, public CEnterOnlyControl {
public:
    enum { kChoose = 1, kArrow, kBack };
    CThalMapGump();
    ~CThalMapGump() override;
    CScrollChoiceGump* GetShardList() { return list; }
    void OnChildEnter() override;
    void HandleButtonPress(int id) override;
    void DrawShardName();

    CFocusedControl* AsFocusedControl() override { return this; }
    void OnEnterTyped() override { OnChildEnter(); }

    int currentShard = -1;
    char shardName[32] = {};
    CScrollChoiceGump* list = nullptr;
};

/** The name the shard table gives id, or null when it has none. */
const ScreenShard* FindShard(int id);
/**
 * Starts measuring every shard of the table with the UDP answer-time test; once it ends, each
 * shard still listed keeps its time and `measured` runs.
 */
void MeasureShardPings(std::function<void()> measured);
/** Chooses a shard: the configuration, the select packet, and the map gump closes. */
void SelectShard(int id);

/** The character screen: five slots, new, delete, play and back. It takes the keyboard focus: Enter plays the selected character, as the arrow does. */
class CLoginGump : public CLoginScreenGump, public CEnterOnlyControl {
public:
    enum { kNew = 1, kDelete, kArrow, kBack };
    CLoginGump();
    ~CLoginGump() override;

    CFocusedControl* AsFocusedControl() override { return this; }
    void OnEnterTyped() override { OnChildEnter(); }

    void AddCharacter(const char* name, int key);
    void RemoveCharacter(int key);
    void SelectSlot(int slot);
    void PlaySelected();
    void DeleteSelected();

    void OnMouseOver(int x, int y) override;
    void OnChildEnter() override;
    void OnChildEscape() override;
    void OnChildPress(CGump* child) override;
    void OnChildDoubleClick(CGump* child) override;
    void HandleButtonPress(int id) override;

    int selected = 0;
    int count = 0;
    int keys[5] = {-1, -1, -1, -1, -1};
    CInputControlGump* slots[5] = {};
};

/** Asks for a character's password before playing it. */
class CPlayCharGump : public CGump {
public:
    enum { kOk = 1, kCancel };
    explicit CPlayCharGump(const char* characterName);
    ~CPlayCharGump() override;
    bool HitTest(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void OnChildEnter() override;
    void OnChildEscape() override;
    void HandleButtonPress(int id) override;

    CInputControlGump* password = nullptr;
    /** The character the question names: the answer acts on it, wherever the list has put it since. */
    std::string namedCharacter;
};

/** "Permanently delete %s?" with yes and no. */
class CDeleteCharGump : public CGump {
public:
    enum { kYes = 1, kNo };
    explicit CDeleteCharGump(const char* characterName);
    ~CDeleteCharGump() override;
    bool HitTest(int x, int y) override;
    void HandleButtonPress(int id) override;

    /** The character the question names: the answer acts on it, wherever the list has put it since. */
    std::string namedCharacter;
};
