/** @file The server's questions: the object picker, the string picker (answered with 0x7D) and the text query (answered with 0xAC). */
#pragma once

#include "client/core/gump_services.h"
#include "client/gumps/framework/draggable_gump.h"

#include <cstdint>
#include <string>
#include <vector>

class CInputControlGump;
class CToggleControlGump;

/** One choice of a picker menu as the server sent it. */
struct PickerEntry {
    uint16_t graphic = 0;
    uint16_t hue = 0;
    std::string name;
};

/**
 * Opens the picker of a menu (0x7C): the object picker at (0, 0) when the first entry has a
 * graphic, otherwise (a menu without entries too) the string picker centred on the screen.
 */
CGump* OpenPickerMenu(uint32_t serial, uint16_t menuId, const std::string& question,
                      const std::vector<PickerEntry>& entries);

/** Opens the text query of 0xAB. */
CGump* OpenStringQuery(uint32_t serial, uint16_t queryId, const std::string& question, uint8_t flags,
                       uint8_t type, uint32_t maxLength, const std::string& description);

/** Sends the menu choice (0x7D) on the main connection; nothing without one. */
void SendMenuChoice(uint32_t serial, uint16_t menuId, uint16_t index, uint16_t graphic, uint16_t hue);
/** Sends the text query's cancel (0xAC, not accepted, no text) on the main connection. */
void SendStringQueryCancel(uint32_t serial, uint16_t queryId);

/**
 * The object picker: a strip of item pictures that scrolls sideways, one entry at a time, with
 * the name of the entry under the pointer below it. A double click on a picture chooses it and
 * closes the window; closing sends the choice (1-based, 0 for none) to the server.
 */
class CObjPickerGump : public CDraggableGump {
public:
    static constexpr int kBackgroundArt = 2320;
    static constexpr int kStripLeft = 40, kStripTop = 47, kStripWidth = 217, kStripHeight = 44;
    static constexpr int kNameX = 39, kNameY = 103;

    CObjPickerGump(int x, int y, uint32_t serial, uint16_t menuId, const std::string& question,
                   std::vector<PickerEntry> entries);
    ~CObjPickerGump() override;

    /** Starts the strip toward the previous (or the next) entry; nothing while it moves or at its end. */
    void ScrollLeft();
    void ScrollRight();
    /** The entry (0-based) at a point of the gump, or -1. */
    int EntryAt(int x, int y) const;
    /** Paints the background, the question, the strip and the hovered name. */
    void Redraw();

    void OnMouseOver(int x, int y) override;
    void OnMouseLeave() override;
    void OnDoubleClick(int x, int y) override;
    void Update() override;
    GumpTraits Traits() const override { return {}; }

    int firstShown() const { return first_; }
    int offset() const { return offset_; }
    int speed() const { return speed_; }
    bool animating() const { return animating_; }
    int hovered() const { return hovered_; }
    int chosen() const { return chosen_; }

private:
    /** The width an entry takes in the strip: its art's width, 44 without art. */
    int entryWidth(int index) const;
    void pressLeft() { ScrollLeft(); }
    void pressRight() { ScrollRight(); }

    uint32_t serial_ = 0;
    uint16_t menuId_ = 0;
    std::string question_;
    /** As sent (the answer names these). */
    std::vector<PickerEntry> entries_;
    /** As shown: through the art remap. */
    std::vector<PickerEntry> shown_;
    int first_ = 0;
    bool animating_ = false;
    int offset_ = 0;
    int speed_ = 0;
    int hovered_ = -1;
    int chosen_ = 0;
};

/**
 * The string picker: the question and one check box per entry (only one ticked at a time). OK
 * answers with the ticked entry (asking for one when none is), cancel and a right click with 0.
 */
class CStringPickerGump : public CDraggableGump {
public:
    static constexpr int kWidth = 400;
    static constexpr int kFrameArt = 5100;

    CStringPickerGump(uint32_t serial, uint16_t menuId, const std::string& question,
                      std::vector<PickerEntry> entries);
    ~CStringPickerGump() override;

    void Accept();
    void Cancel();
    void OnChildChanged(CGump* child) override;
    GumpTraits Traits() const override { return {}; }

    const std::vector<CToggleControlGump*>& boxes() const { return boxes_; }

private:
    void pressOk() { Accept(); }
    void pressCancel() { Cancel(); }

    uint32_t serial_ = 0;
    uint16_t menuId_ = 0;
    std::vector<PickerEntry> entries_;
    std::vector<CToggleControlGump*> boxes_;
    bool answered_ = false;
};

/**
 * The text query: a question, a description, one text or number field (type 1 or 2; other types
 * show none) and OK, with cancel when the server offers it. Enter is OK; Escape cancels only
 * when cancel is offered.
 */
class CStringQueryGump : public CDraggableGump, public CFocusedControl {
public:
    static constexpr int kBackgroundArt = 1140;
    static constexpr int kFieldArt = 1141;
    static constexpr int kLeft = 121, kTop = 102;

    CStringQueryGump(uint32_t serial, uint16_t queryId, const std::string& question, uint8_t flags, uint8_t type,
                     uint32_t maxLength, const std::string& description);
    ~CStringQueryGump() override;

    /** Sends the reply (accepted or not) with the field's text and closes. */
    void Answer(bool accepted);
    /** The text the reply carries: a number field's number as "%d". */
    std::string ReplyText() const;

    void OnChildEnter() override { Answer(true); }
    /** Escape (offered cancel only); Tab means nothing here. */
    void OnChildEscape() override;
    void OnChar(uint16_t character) override;
    void OnRButtonUp(int x, int y) override;
    GumpTraits Traits() const override { return {}; }
    /** Without a field the window itself takes Enter and Escape. */
    CFocusedControl* AsFocusedControl() override { return field_ == nullptr ? this : nullptr; }
    bool IsSingleLine() const override { return true; }
    bool IsMultiLine() const override { return false; }
    void OnTypedChar(uint16_t character) override { OnChar(character); }
    bool TakesRawKeys() const override { return false; }
    void OnRawKey(uint32_t, uint32_t) override {}
    /** Escape reaches the query (or its field) as itself, not as Tab. */
    bool TakesEscape() const override { return true; }

    CInputControlGump* field() const { return field_; }
    bool offersCancel() const { return cancel_; }

private:
    void pressOk() { Answer(true); }
    void pressCancel() { Answer(false); }

    uint32_t serial_ = 0;
    uint16_t queryId_ = 0;
    uint8_t type_ = 0;
    bool cancel_ = false;
    bool answered_ = false;
    CInputControlGump* field_ = nullptr;
};
