/** @file The messenger's list widgets: the message list, grouped by recipient or sender, and the address list, with their one-line row gumps. */
#pragma once

#include "client/gumps/framework/chat_widgets.h"
#include "client/gumps/framework/html_box.h"
#include "client/world/messenger_store.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CMessageListBox;
class CAddressListBox;

namespace messenger_list {
constexpr int kRowHeight = 18;
constexpr size_t kMaxRows = 500;
/** The frame arts 3500-3508 (top-left ... bottom-right) and the scroll bar's art. */
constexpr int kFrameArt = 3500;
constexpr int kScrollBarArt = 252;
/** Row boxes: short, read-only text without a scroll bar, markup or frame, cut with "...", shrunk to fit. */
constexpr uint32_t kRowBoxFlags = 0x1B7;
/** The same, every run italic: an unread message and a group that holds one. */
constexpr uint32_t kUnreadRowBoxFlags = 0x11B7;
/** The button id the message list's window gets for a second click on the only selected message. */
constexpr int kOpenSelectedMessage = 49;

/** One text the list draws on its header line. */
struct HeaderText {
    std::u16string text;
    uint32_t style = 0;
    uint16_t colour = 0;
    int x = 0;
};

/** Rounds a scroll range as the lists do: 0 or less is 1, anything else up to a whole row. */
int RoundedScrollRange(int range);
} // namespace messenger_list

/** One message of the expanded group: from-name, subject and date in three boxes. */
class CMessageRow : public CGump {
public:
    CMessageRow(CMessageListBox* list, int index, const std::u16string& from, const std::u16string& subject,
                const std::u16string& date, int32_t readFlag);
    /** Places the row on its line; the columns are row-relative. */
    void Place(const GumpRect& line, int fromX, int subjectX, int dateX);

    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    /** Passed on to the list (and by it to the window, which a right click closes). */
    void OnRButtonUp(int x, int y) override;
    void OnDrag(int x, int y) override;
    /** The whole line takes presses, its blank pixels too. */
    bool HitTest(int px, int py) override { return px >= 0 && py >= 0 && px < width && py < height; }
    GumpTraits Traits() const override { return {GumpKind::Plain, GumpFlag::ChatFramed}; }

    int index = -1;
    uint8_t selected = 0;
    std::array<HTMLBox*, 3> boxes{};
    int fromX = 0, subjectX = 0, dateX = 0;

private:
    CMessageListBox* list_;
};

/** The header line of a group: how many messages, and for or from whom. */
class CMessageGroupRow : public CGump {
public:
    CMessageGroupRow(CMessageListBox* list, int firstIndex, const std::u16string& text, bool italic);
    void Place(const GumpRect& line);

    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnDrag(int x, int y) override;
    /** The whole line takes presses, its blank pixels too. */
    bool HitTest(int px, int py) override { return px >= 0 && py >= 0 && px < width && py < height; }
    GumpTraits Traits() const override { return {GumpKind::Plain, GumpFlag::ChatFramed}; }

    int firstIndex = -1;
    /** Set on the header of the expanded group. */
    uint8_t selected = 0;
    HTMLBox* box = nullptr;

private:
    CMessageListBox* list_;
};

/** One address book entry. */
class CAddressRow : public CGump {
public:
    CAddressRow(CAddressListBox* list, int index, const std::u16string& text);
    void Place(const GumpRect& line);

    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnDrag(int x, int y) override;
    /** The whole line takes presses, its blank pixels too. */
    bool HitTest(int px, int py) override { return px >= 0 && py >= 0 && px < width && py < height; }
    GumpTraits Traits() const override { return {GumpKind::Plain, GumpFlag::ChatFramed}; }

    int index = -1;
    uint8_t selected = 0;
    HTMLBox* box = nullptr;

private:
    CAddressListBox* list_;
};

/**
 * What the message and address lists share: the frame of art 3500-3508 with a scroll bar along its
 * right edge, the list area inside it, a scroll position kept to whole rows, and presses passed on
 * to their window (Escape gives the keyboard back).
 */
class CMessengerListBase : public CChatFrameGump {
public:
    /** Draws the frame again and rebuilds the rows. */
    virtual void Redraw() = 0;

    int ScrollPosition() const { return scrollPosition_; }
    int ScrollRange() const { return scrollRange_; }
    GumpRect ListArea() const { return area_; }
    ChatScrollBar* ScrollBar() const { return scrollBar_; }

    void ScrollBarMoved(int position, int range, ChatScrollBar* bar) override;
    void ScrollBarStep(bool down, ChatScrollBar* bar) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    /** Passed on to the window. */
    void OnRButtonUp(int x, int y) override;
    void OnDrag(int x, int y) override;
    void OnChar(uint16_t character) override;
    GumpTraits Traits() const override
    {
        return {GumpKind::HTMLInputBox, GumpFlag::ChatFramed | GumpFlag::Opaque};
    }

protected:
    /** A list of 1 x 1 in its window, with its scroll bar. */
    explicit CMessengerListBase(CGump* window);
    /** Takes the rectangle (in its window): the list area inside the frame, the scroll bar along its right. */
    void placeFrame(int left, int top, int right, int bottom);
    /** The list's bitmap at its size, blank, with the frame drawn left of the scroll bar. */
    GumpBitmap& drawFrame();

    GumpRect area_;
    int scrollRange_ = 1;
    int scrollPosition_ = 0;
    ChatScrollBar* scrollBar_ = nullptr;
};

/**
 * The message list of the mailbox window: a header line with the column titles (or the messenger's
 * state), one header row per group of messages with the same recipient (or, without recipients,
 * the same sender), and the messages of the group that holds the selection start below its
 * header. Its selection holds messages by id, never by index or pointer into the store (every new
 * list rebuilds the table), and it keeps rows only for the lines wholly inside its list area.
 */
class CMessageListBox : public CMessengerListBase {
public:
    explicit CMessageListBox(CGump* window);
    ~CMessageListBox() override;

    /** Places the list over the rectangle (in its window); a negative column is computed. */
    void Place(int left, int top, int right, int bottom, int fromX = -1, int subjectX = -1, int dateX = -1);
    /** Draws the frame and the header line again and rebuilds the rows. */
    void Redraw() override;
    /** Rebuilds the row gumps from the store (under its lock). */
    void BuildRows();
    /** Redraws every open message list (new data arrived). */
    static void RedrawOpenLists();

    /** Where the selection's first and last messages stand in the store now; -1 for none or one gone. */
    int SelectionStart() const;
    int SelectionEnd() const;
    /** Selects the messages at these indexes of the store as it is now (none outside the table). */
    void SetSelection(int start, int end);
    /** The selected range in the store now: -1, -1 when nothing is selected or an end is gone. */
    std::pair<int, int> SelectedRange() const;
    /** The ids of the selected range's messages, in store order (empty without a selection). */
    std::vector<uint32_t> SelectedIds() const;
    int FromX() const { return fromX_; }
    int SubjectX() const { return subjectX_; }
    int DateX() const { return dateX_; }
    const std::vector<messenger_list::HeaderText>& HeaderTexts() const { return header_; }
    /** The rows of the present build: the group rows before the expanded group, its messages, the group rows after. */
    const std::vector<CMessageGroupRow*>& GroupRowsBefore() const { return groupsBefore_; }
    const std::vector<CMessageRow*>& MessageRows() const { return messageRows_; }
    const std::vector<CMessageGroupRow*>& GroupRowsAfter() const { return groupsAfter_; }

    /** A press on a message row (Shift without Ctrl or Alt extends the selection). */
    void MessageRowPressed(int index, bool extend);
    void GroupRowPressed(const CMessageGroupRow& row);


private:
    void destroyRows();
    void drawHeader(GumpBitmap& bitmap);

    std::vector<CMessageGroupRow*> groupsBefore_;
    std::vector<CMessageRow*> messageRows_;
    std::vector<CMessageGroupRow*> groupsAfter_;
    /** The ids of the selection's first and last messages; 0: none. */
    uint32_t startId_ = 0;
    uint32_t endId_ = 0;
    int fromX_ = 0, subjectX_ = 0, dateX_ = 0;
    std::vector<messenger_list::HeaderText> header_;
};

/** The address list of the address book and the address picker: one row an entry, one selected entry. */
class CAddressListBox : public CMessengerListBase {
public:
    explicit CAddressListBox(CGump* window);
    ~CAddressListBox() override;

    void Place(int left, int top, int right, int bottom);
    void Redraw() override;
    void BuildRows();
    static void RedrawOpenLists();

    /** Where the selected entry stands in the store now; -1 for none, or when its address is gone. */
    int Selected() const { return SelectedAddress(); }
    /** Selects the entry at this index of the store as it is now (none outside the table). */
    void SetSelected(int index);
    int SelectedAddress() const;
    const std::vector<CAddressRow*>& Rows() const { return rows_; }

    void RowPressed(int index);


private:
    void destroyRows();

    std::vector<CAddressRow*> rows_;
    /** The selected entry, held by its address and name. */
    std::optional<AddressEntry> selected_;
};

/** The text of an address row: the name, with the extra text in parentheses unless it is empty or a mark. */
std::u16string AddressRowText(const std::u16string& name, const std::u16string& extra, bool marked);
