/** @file The server-described gump: a layout of pictures, texts, entries, buttons, switches, frames and HTML boxes on pages, and its reply. */
#pragma once

#include "client/core/gump_services.h"
#include "client/data/gump_art.h"
#include "client/gumps/framework/gump.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class HTMLBox;

/** One thing a layout record made; owned by the gump or by its parent group. */
struct GenericElement {
    enum Type : int {
        Group = 0,
        Picture,
        ItemPicture,
        Frame,
        Text,
        Button,
        CheckBox,
        Radio,
        TextEntry,
        CroppedText,
        HtmlBox
    };
    GenericElement* parent = nullptr;
    int page = 0;
    int currentPage = 1;
    int group = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int art = 0;
    int secondArt = 0;
    Type type = Group;
    /**
     * A line of the packet, held once by the gump however many elements name it (texts, cropped
     * texts that fit, HTML boxes); null when the element has a text of its own.
     */
    std::shared_ptr<const std::u16string> line;
    /** The element's own text: an entry's (typing changes it), a cut cropped text, a localized one. */
    std::u16string text;
    int flags = 0;
    uint32_t id = 0;
    int value = 0;
    int state = 0;
    HTMLBox* html = nullptr;
    /** An HTML element's box flags and text colour, kept until its box is made. */
    uint32_t boxFlags = 0;
    int32_t boxColour = 0;
    std::vector<std::unique_ptr<GenericElement>> children;

    const std::u16string& Content() const { return line != nullptr ? *line : text; }

    bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

/**
 * Lays out the text of an HTML element in its box (a child of the gump, made for the element):
 * the default sets the element's text in that colour and sizes the box to the element.
 * Replaceable, so that a layout can be read without laying out the HTML of its boxes; null puts
 * the default back.
 */
/** What a layout measures of a line: the widths of its beginnings up to its first zero character. */
struct LineWidths {
    std::vector<int32_t> widths;    // [k]: of its first k characters
    std::vector<int32_t> leastFrom; // [k]: the least of widths[k] and those after it
};

using HtmlBoxLayout = void (*)(HTMLBox& box, const GenericElement& element, int32_t textColour);
void SetHtmlBoxLayout(HtmlBoxLayout layout);

/**
 * A window whose content the server describes. The layout is checked as it is read: a record
 * with too few numbers, a text line that does not exist, a size beyond the bitmap's bounds or
 * groups nested too deep make the whole gump fail (nothing is shown; the reason is logged); a
 * record with an unknown keyword is skipped.
 */
class GenericGump : public CGump, public CFocusedControl {
public:
    static constexpr size_t kMaxRecord = 1023;
    static constexpr size_t kMaxEntryText = 239;
    static constexpr int kMaxExtent = 4096;
    static constexpr size_t kMaxElements = 4096;
    static constexpr int kMaxDepth = 32;
    static constexpr int kMaxFramePixels = 959998;
    /** The HTML boxes of one gump hold together at most this many game areas of pixels; boxes past it are left out. */
    static constexpr int64_t kMaxHtmlAreas = 4;
    /**
     * What all open server gumps may hold together (their pictures, HTML boxes and texts, see
     * HeldBytes): room for a few dozen ordinary windows. A gump that would pass it is not opened.
     */
    static constexpr int64_t kHeldBytesBudget = int64_t{32} << 20;

    /** Builds the gump from its description; check Failed() before showing it. Not attached. */
    explicit GenericGump(const ServerGumpDescription& description);
    ~GenericGump() override;

    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }
    /**
     * The most this gump holds, counted when it is built: its picture at the size of everything
     * it places (at most the game area), its HTML boxes' pictures and texts, the lines and texts of
     * its elements (each shared line once; an entry at its longest) and the elements themselves.
     */
    int64_t HeldBytes() const { return heldBytes_; }

    /**
     * Packet 0xB1 with that button: serial, gump id, button, the switches that are on, every entry;
     * empty when the reply would pass the 65,535 bytes its length field can hold.
     */
    std::vector<uint8_t> BuildReply(uint32_t buttonId) const;
    /** Sends the reply on the game connection (not without a serial or a connection). */
    void SendReply(uint32_t buttonId);
    /** With that gump id: replies with the button and closes. True when it did. */
    bool CloseById(uint32_t gumpId, uint32_t buttonId);
    /**
     * Draws the shown elements into the gump's bitmap, whose size becomes their bounding box from
     * (0, 0), at most the game area's size. Changes of a switch, a button or an entry draw only
     * their element's area again; a page turn lays the whole gump out.
     */
    void Layout();

    const std::vector<std::unique_ptr<GenericElement>>& Elements() const { return elements_; }
    int currentPage = 1;
    int movable = 1;
    int disposable = 1;
    int closable = 1;
    uint32_t serial = 0;
    uint32_t gumpId = 0;

    // Slots.
    bool HitTest(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void OnMouseOver(int x, int y) override;
    void OnDrag(int x, int y) override;
    void OnChar(uint16_t character) override;
    /** Closable unless its layout said nodispose. */
    GumpTraits Traits() const override
    {
        return {GumpKind::Generic, GumpFlags().with(GumpFlag::NotClosable, disposable == 0)};
    }
    void EndEditOnFocusLoss() override;
    CFocusedControl* AsFocusedControl() override { return this; }
    /** The active entry and every group holding it stand on their shown pages. */
    bool KeyFieldShown() const override;

    // CFocusedControl.
    bool IsSingleLine() const override { return true; }
    bool IsMultiLine() const override { return false; }
    void OnTypedChar(uint16_t character) override { OnChar(character); }
    bool TakesRawKeys() const override { return false; }
    void OnRawKey(uint32_t, uint32_t) override {}

private:
    void parse(const ServerGumpDescription& description);
    bool parseRecord(std::string_view record, const std::vector<std::u16string>& lines);
    bool fail(const std::string& why);
    GenericElement* findGroup(int group);
    GenericElement* add(std::unique_ptr<GenericElement> element);
    bool shown(const GenericElement& element) const;
    /** Counts an HTML element's box against the gump's bound; false (logged) when it would pass it. */
    bool takeHtmlPixels(const GenericElement& element);
    /**
     * Draws the element clipped to the size the bitmap had reached when it came (reachedW x
     * reachedH) and to the area being drawn.
     */
    void drawElement(const GenericElement& element, int reachedW, int reachedH, const ClipRect& area);
    /** Draws the shown elements, in order, within the area of the bitmap. */
    void drawShown(const std::vector<const GenericElement*>& toDraw, const ClipRect& area);
    /** Draws again only where an element whose state or text changed puts its pixels (the page is the same). */
    void redraw(const GenericElement& changed);
    /** Shows or hides the HTML boxes of the list and collects its shown elements in drawing order. */
    void layoutList(const std::vector<std::unique_ptr<GenericElement>>& list, int listPage,
                    std::vector<const GenericElement*>& toDraw);
    GenericElement* hitIn(GenericElement& element, int px, int py);
    void closeWithReply(uint32_t buttonId);

    /** Counts what the gump holds and fails it when the open server gumps would pass the budget. */
    void checkBudget();
    /** Makes the HTML boxes the layout kept room for, in layout order. */
    void makeHtmlBoxes();
    /** The widths of a line's beginnings, measured once however many elements name it. */
    const LineWidths& lineWidths(size_t index, const std::u16string& text);

    std::string error_;
    std::vector<std::unique_ptr<GenericElement>> elements_;
    /** While parsing: the packet's lines as elements share them, each made at its first use. */
    std::vector<std::shared_ptr<const std::u16string>> sharedLines_;
    std::vector<LineWidths> lineWidths_;
    /** The HTML elements whose boxes are to be made once the gump is known to fit. */
    std::vector<GenericElement*> pendingBoxes_;
    int64_t heldBytes_ = 0;
    size_t elementCount_ = 0;
    /** Pixels of the HTML boxes made so far (each at its size held to the game area). */
    int64_t htmlPixels_ = 0;
    int layoutPage_ = 0;
    int currentGroup_ = 0;
    bool pressed_ = false;
    int pressX_ = 0;
    int pressY_ = 0;
    GenericElement* pressedElement_ = nullptr;
    GenericElement* activeEntry_ = nullptr;
};

/**
 * The open server gumps, each added when it opens and removed when it goes; a server's close
 * request looks for its gump here. Closing the world's windows (a log-out) leaves none.
 */
std::vector<GenericGump*>& OpenServerGumps();
/** Forgets every open server gump (a log-out: the world's windows are closed or closing). */
void ForgetOpenServerGumps();
/** What the open server gumps hold together (the sum of their HeldBytes). */
int64_t OpenServerGumpsHeldBytes();
