/** @file The 8-bit text field (text, number and drop-down modes), its login-screen look, and picking a mobile into a field. */
#pragma once

#include "client/gumps/framework/text_field_core.h"

#include <cstdint>
#include <string>

struct EditListRow;

/**
 * The 8-bit code of a typed UTF-16 unit, or -1 when it has none. In the 8-bit mode (UnicodeSpeech
 * off) the units map to the Windows-1252 code page the fonts are drawn in; in the 16-bit mode a
 * unit is its own code, so only units up to 255 have one.
 */
int EightBitCodeOfTypedChar(uint16_t unit);

/**
 * The text field. It holds at most kTextSize - 1 characters, and never more than its limit (in
 * the number modes the limit is the largest value instead). Keys arrive through the typed
 * character slot while it holds the keyboard focus; Tab, Enter and Escape go to the parent;
 * every kept change redraws it and calls the parent's child-changed slot last, so that the
 * parent may even delete the field there. A new field, a new text, a key and the loss of the
 * focus only mark the picture stale:
 * it is painted when the field is drawn (or its picture read), so a burst of keys between two
 * frames paints it once. A new field's frame and bitmap are made at its first painting; until
 * then the hit test uses the size the constructor gave it. A field closed unseen makes neither.
 */
class CInputControlGump : public TextFieldCore<char> {
public:
    static constexpr int kTextSize = 188;
    enum Mode { ModeText = 0, ModeNumber = 1, ModeDropDown = 2 };
    /** The background of a field drawn on art: the normal art and the read-only art. */
    struct Art {
        int background = 0;
        int readOnly = 0;
    };

    /** A field of its own size, without background. */
    CInputControlGump(int x, int y, CGump* owner, int width, int height, int mode, int limit, int font, int colour,
                      int editable, int dropDownLook, int barBackground);
    /** A field on background art (sized by it, 1 pixel taller); a non-zero width stretches the art as a bar. */
    CInputControlGump(int x, int y, CGump* owner, Art art, int mode, int limit, int font, int colour, int editable, int dropDownLook, int width);
    ~CInputControlGump() override;

    bool HitTest(int x, int y) override;
    GumpTraits Traits() const override { return {GumpKind::Plain, GumpFlag::InputControl}; }
    void EndEditOnFocusLoss() override;
    void OnFocusGained() override;

    bool IsSingleLine() const override { return multiLine == 0; }
    bool IsMultiLine() const override { return multiLine != 0; }
    bool TakesEscape() const override { return takesEscape; }

    void Draw(const GumpCanvas& canvas) override;

    /** Paints the bitmap from the fields now. */
    void Redraw() override;
    /** Marks the bitmap stale and its screen area dirty; it is painted when next drawn or read. */
    void RedrawLater();
    void ShowChange() override { RedrawLater(); }
    /** The field's picture, painted first when stale. */
    const GumpBitmap* Picture();

    std::string Text() const { return std::string(text, static_cast<size_t>(Length())); }
    int Length() const;
    /** Replaces the text (cut to the room the field has), puts the caret at its end and redraws. */
    void SetText(const std::string& value);
    /** The owner's highlight flag (the active field of a pair), with a redraw. */
    void SetHighlighted(int on);
    /** The limit after the cap: at most kTextSize - 1 characters in the text modes. */
    int Limit() const { return limit_; }
    void SetLimit(int newLimit);

    bool MasksText() const override { return password != 0; }

    int editable = 0;
    int password = 0;
    int readOnly = 0;
    int dropDownLook = 0;
    int lettersAndDigitsOnly = 0;
    int nameCharactersOnly = 0;
    int barBackground = 0;
    int noBackground = 0;
    int multiLine = 0;
    /** Escape is typed to this field as itself, for its parent's Escape slot (else it comes as Tab). */
    bool takesEscape = false;
    int stopWhenFull = 0;
    int pickMobile = 0;
    int highlighted = 0;
    int emptyArt = 0;
    int hoverArt = 0;
    int highlightArt = 0;
    int leftMargin = 3;
    int topMargin = 2;
    int mode = ModeText;
    int value = 0;
    char text[kTextSize] = {};
    int readOnlyArt = 0;
    int firstShown = 0;
    int font = 0;
    int colour = 0;
    /** The edit list row that owns the field, or null. */
    EditListRow* row = nullptr;

    /** The world view calls this with the clicked object (or null) while a field picks a mobile. */
    static void PickCallback(CObj* object);
    /** The field waiting for a picked mobile's name, or null. */
    static CInputControlGump* PendingPickField();
    /** The name of the picked mobile arrived: it replaces the pending field's "(mobile)". */
    static void TakePickedName(const std::string& name);

protected:
    /** The colour the text is drawn in. */
    virtual int TextColour() const { return colour; }
    /** True when a hover changes the look (a redraw is needed on entering and leaving). */
    virtual bool ShowsHover() const { return hoverArt != 0; }
    virtual void PaintBackground(GumpBitmap& bitmap);
    void PaintText(GumpBitmap& bitmap);
    /** What a look draws over the text (the login look's icon). */
    virtual void PaintOver(GumpBitmap&) {}

    Flags flags() const override;
    int textLength() const override { return Length(); }
    const char* textData() const override { return text; }
    void insertAt(int at, char character) override;
    void eraseAt(int at) override;
    int codeOf(uint16_t unit) const override { return EightBitCodeOfTypedChar(unit); }
    bool accepts(int code) const override;
    int measure(const char* s, int n) const override;
    int charWidth(char character) const override;
    bool wrappedFits(const char* probe, int wrapWidth) const override;
    int wrapIndexAt(int wrapWidth, int x, int y) const override;
    void onDoubleClick() override;

private:
    /** Moves scroll only when typed; a digit steps the caret; the scroll comes before the fit test. */
    static constexpr Rules kRules{.scrollAfterMoves = false, .digitStepsCaret = true, .scrollBeforeFitTest = true,
                                  .keepLastShown = false};

    int limit_ = 0;
    bool stale_ = false;
    /**
     * The size of the field's bitmap, or, from the construction to the first painting (which makes
     * the frame and its bitmap), the size it will be made at.
     */
    uint16_t pictureWidth_ = 0;
    uint16_t pictureHeight_ = 0;

    /** Paints the bitmap (made again at the field's size when needed) without marking anything dirty. */
    void paint();
    /** Marks the bitmap to be made at the present size when first painted (constructors only). */
    void promisePicture();

    void init(int x, int y, int mode, int limit, int font, int colour, int editable, int dropDownLook);
    bool numeric() const { return mode != ModeText && mode != ModeDropDown; }
};

/**
 * The text field of the login screens: a frame of art 3000 as background, hover and highlight
 * colours for the text, and an icon drawn at the right end.
 */
class CLoginInputControlGump : public CInputControlGump {
public:
    CLoginInputControlGump(int x, int y, CGump* owner, int width, int height, int mode, int limit, int font, int colour,
                           int editable, int dropDownLook, int barBackground);

    int iconArt = -1;
    int hoverColour = 0;
    int highlightColour = 0;

protected:
    int TextColour() const override;
    bool ShowsHover() const override { return hoverArt != 0 || hoverColour != 0; }
    void PaintBackground(GumpBitmap& bitmap) override;
    void PaintOver(GumpBitmap& bitmap) override;
};

/** The world view's target callback; the world view calls and clears it. */
using WorldTargetCallback = void (*)(CObj* object);

/** What the world view's target cursor answers to in the session: the callback, its kind and the field a pick fills. */
struct WorldTargetState {
    WorldTargetCallback callback = nullptr;
    /** 2: a field picks a mobile. */
    int kind = 0;
    /** The field a mobile pick fills (see CInputControlGump::PendingPickField); null when none waits. */
    CInputControlGump* pendingPick = nullptr;
    bool operator==(const WorldTargetState&) const = default;
    bool IsFresh() const { return *this == WorldTargetState{}; }
};
WorldTargetState& WorldTarget();
/** No callback and no field waiting for a pick. */
void ResetWorldTarget();
/** The world target's callback, under its long-standing name. */
extern WorldTargetCallback& g_worldTargetCallback;
