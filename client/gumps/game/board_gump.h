/** @file The bulletin board: the board with its threads of message lines, and the message window that shows or composes a message. */
#pragma once

#include "client/core/gump_services.h"
#include "client/gumps/framework/column_window.h"
#include "client/gumps/framework/draggable_gump.h"
#include "client/gumps/framework/text_editor8.h"
#include "client/world/world_services.h"

#include <cstdint>
#include <string>
#include <vector>

class CBBLineGump;
class CInputControlGump;
class CThumbGump;
struct BoardMessage;

/**
 * A board's window: its name and the message lines in threads (a reply under the message it
 * answers, folded in or out with the box of the thread's first line), rows 18 pixels apart in
 * the list area (109, 159)-(354, 324). The post area composes a new thread. Main thread only.
 */
class CBBGump final : public CDraggableGump {
public:
    static constexpr int kRowHeight = 18;
    /** The most message lines a board keeps: a line past them is refused (one logged line). */
    static constexpr size_t kMostLines = 500;
    static constexpr int kAreaLeft = 109, kAreaTop = 159, kAreaRight = 354, kAreaBottom = 324;
    enum Button { kPost = 1, kUp = 2, kDown = 3 };

    CBBGump(uint32_t board, const std::string& boardName);
    ~CBBGump() override;

    /**
     * A message line (sub-command 1): a thread's start at the end, a reply after its thread's
     * lines; none past kMostLines.
     */
    void AddMessageLine(uint32_t message, uint32_t parent, const std::string& poster, const std::string& subject,
                        const std::string& time);
    /** The message is gone: its line goes and the lines below move up. */
    void RemoveMessageLine(uint32_t message);
    /** Folds a thread's replies in or out. */
    void Toggle(CBBLineGump* line);
    void ScrollUp();
    void ScrollDown();
    /** Opens a compose window on this board: its time stays empty until the board gives the posted message one. */
    void Compose(uint32_t replyTo, const std::string& subject);

    uint32_t Board() const { return board_; }
    const std::vector<CBBLineGump*>& Lines() const { return lines_; }
    CBBLineGump* FindLine(uint32_t message) const;
    /** The lines shown (thread starts, and the replies of unfolded threads), in order. */
    std::vector<CBBLineGump*> ShownLines() const;
    size_t FirstVisible() const { return firstVisible_; }

    void Draw(const GumpCanvas& canvas) override;
    void OnThumbMove(int position, int range, CGump* thumb) override;
    void HandleButtonPress(int buttonId) override;
    GumpTraits Traits() const override { return {GumpKind::BB}; }

private:
    /** Places every line from the first visible one down; lines outside the area are hidden. */
    void layout();
    void syncThumb();
    void redraw();

    uint32_t board_ = 0;
    std::string name_;
    std::vector<CBBLineGump*> lines_;
    size_t firstVisible_ = 0;
    CThumbGump* thumb_ = nullptr;
    bool closing_ = false;
    bool linesFullSaid_ = false;
};

/** One message line of a board: "poster - subject [time]", the fold box of a thread with replies. */
class CBBLineGump final : public CGump {
public:
    CBBLineGump(CBBGump* board, uint32_t message, uint32_t parent, const std::string& text);

    uint32_t Message() const { return message_; }
    uint32_t ParentMessage() const { return parent_; }
    /** -1 no replies, 0 folded, 1 unfolded. */
    int replyState = -1;
    const std::string& Text() const { return text_; }
    /** Draws the line's picture while it is shown; a hidden line holds none. */
    void Redraw();

    bool HitTest(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void OnDrag(int x, int y) override;
    void OnMouseTick() override;
    GumpTraits Traits() const override { return {GumpKind::BBLine}; }

private:
    CBBGump* board() const;
    uint32_t message_ = 0;
    uint32_t parent_ = 0;
    std::string text_;
    GumpClickState clicks_;
    bool moved_ = false;
    int pressX_ = 0, pressY_ = 0;
};

/**
 * A message: shown (from sub-command 2, with Reply and, for the author of a message without
 * replies, Remove) or composed (a subject field and a body typed with the 8-bit editor, at most
 * 80 lines; Post sends it). Main thread only.
 */
class CBBMsgGump final : public CColumnWindow, public CFocusedControl {
public:
    static constexpr size_t kMaxLines = 80;
    enum Button { kSend = 1, kRemove = 2 };

    /** compose: board is the board's serial and message 0; view: the message of the board. */
    CBBMsgGump(uint32_t board, uint32_t message, uint32_t replyTo, const std::string& author, const std::string& subject,
               const std::string& time, bool compose, bool removable);
    ~CBBMsgGump() override;

    void AddBodyLine(const std::string& line);
    bool Composing() const { return compose_; }
    uint32_t Board() const { return board_; }
    uint32_t Message() const { return message_; }
    uint32_t ReplyTo() const { return replyTo_; }
    const std::string& Subject() const { return subject_; }
    const TextEditor8& Body() const { return body_; }
    CInputControlGump* SubjectField() const { return subjectField_; }
    CButtonGump* RemoveButton() const { return remove_; }
    /**
     * The message this reply answers was deleted: the reply keeps its text and goes as a new
     * post (no reply serial, which the server may give to another message), and the player is
     * told so.
     */
    void ReplyTargetGone();
    /** The message got a reply: no Remove any more. */
    void DropRemoveButton();
    size_t FirstLine() const { return firstLine_; }
    int LineHeight() const { return lineHeight_; }
    int BodyBottom() const;
    /** The top of header row k's value (author, time, subject): on its label's baseline. */
    static int headerValueTop(int row);

    void OnLButtonUp(int x, int y) override;
    void OnThumbMove(int position, int range, CGump* thumb) override;
    void HandleButtonPress(int buttonId) override;
    void Resize(int width, int height, int flag) override;
    void OnChar(uint16_t character) override { OnTypedChar(character); }
    CFocusedControl* AsFocusedControl() override { return bodyFocus_ ? this : nullptr; }
    void EndEditOnFocusLoss() override;
    GumpTraits Traits() const override { return {GumpKind::BBMsg}; }

    bool IsSingleLine() const override { return false; }
    bool IsMultiLine() const override { return true; }
    void OnTypedChar(uint16_t character) override;
    bool TakesRawKeys() const override { return false; }
    void OnRawKey(uint32_t, uint32_t) override {}

protected:
    void DrawColumnBackground(GumpBitmap& frame) const override;
    void DrawContent(GumpBitmap& frame) override;
    void OnScrollUp() override;
    void OnScrollDown() override;

private:
    void keepCaretInView();
    uint32_t board_ = 0, message_ = 0, replyTo_ = 0;
    std::string author_, subject_, time_;
    bool compose_ = false;
    TextEditor8 body_;
    size_t firstLine_ = 0;
    int lineHeight_ = 12;
    bool bodyFocus_ = false;
    CInputControlGump* subjectField_ = nullptr;
    CButtonGump* remove_ = nullptr;
};

/** The boards as the world sees them: a board object that goes closes its window, a message that goes loses its line. */
ForwardingWorldGumpServices& BoardWorldGumps();

/** The board window of a serial, or null. */
CBBGump* FindBoardGump(uint32_t board);
/** The open message window of a message (view mode), or null. */
CBBMsgGump* FindBoardMessageGump(uint32_t message);
/** Sub-command 0: opens the board (or raises the open one). */
CBBGump* OpenBoardGump(uint32_t board, const std::string& name);
/** Sub-command 2: the message window in view mode with its body. */
CBBMsgGump* OpenBoardMessage(const BoardMessage& message);
