/** @file What a gump is, for the generic code that asks: its kind and the properties it shares with other kinds. */
#pragma once

#include <cstdint>

/**
 * The kind of a window: one value for each window the generic code tells apart (each names the
 * kind question that picks it out), and Plain for every window no question names. A window
 * class and the classes derived from it that differ only in drawing (the UTF-16 bark, the login
 * text field) share a kind.
 */
enum class GumpKind : uint8_t {
    Plain,
    Generic,             // server-described gump (IsGenericGump)
    Map,                 // world view (IsMapGump)
    GameAreaEdge,        // the frame around the game area (IsGameAreaEdge)
    Input,               // speech input line (IsInputGump)
    Paperdoll,           // IsPaperdollGump
    Party,               // IsPartyGump
    Bark,                // overhead text (IsBarkGump)
    Drag,                // the item on the pointer (IsDragGump)
    Chat,                // IsChatGump
    GMChat,              // IsGMChatGump; also a GM chat part
    GMChatPart,          // IsGMChatPart
    Messenger,           // IsMessengerGump
    HTMLInputBox,        // message and address lists of the messenger windows (IsHTMLInputBox)
    Container,           // IsContainerGump
    Text,                // journal (IsTextGump)
    Thumb,               // scroll thumb (IsThumbGump)
    Stack,               // stack amount (IsStackGump)
    Shop,                // IsShopGump
    Bill,                // IsBillGump
    Button,              // IsButtonGump
    Status,              // status bar (IsStatusGump)
    Target,              // target marker (IsTargetGump)
    Skill,               // skill window (IsSkillGump)
    Course,              // course map (IsCourseGump)
    CharCreation,        // IsCharCreationGump
    Options,             // IsOptionsGump
    Toggle,              // check box or radio control (IsToggleControl)
    UnicodeInputControl, // UTF-16 text field (IsUnicodeInputControl)
    Book,                // IsBookGump
    Spellbook,           // IsSpellbookGump; also a book
    MacroCmd,            // macro command editor (IsMacroCmdGump)
    BB,                  // bulletin board (IsBBGump)
    BBLine,              // IsBBLineGump
    BBMsg,               // IsBBMsgGump
    Fighting,            // fighting style (IsFightingGump)
    Missile,             // effect (IsMissileGump)
    Sign,                // IsSignGump
    Hue,                 // hue pickers (IsHueGump)
    EditList,            // IsEditListGump
    UnicodeEditList,     // IsUnicodeEditListGump
    SpellIcon,           // IsSpellIconGump
    Waiting,             // message gump (IsWaitingGump)
    Radar,               // IsRadarGump
    Trade,               // secure trade (IsTradeGump)
    ToolTip,             // IsToolTipGump
    Profile,             // IsProfileGump
    Escalate,            // help escalation (IsEscalateGump)
    Pointer,             // target pointer (IsPointerGump)
    SkillStateButton,    // IsSkillStateButton
    ItemProp,            // item properties (IsItemPropGump); also a bark
    AcctLogin,           // account login screen (IsAcctLoginGump)
    /** Not a kind: the number of kinds, for checks over every kind. A new kind goes above it. */
    Count,
};

/** A property windows of several kinds share. A window without any is transparent and closable. */
enum class GumpFlag : uint8_t {
    /** Items dropped on it are handed to it (AcceptsDrop). */
    AcceptsDrop = 1 << 0,
    /** Its position is relative to the game area's corner (IsGameAreaRelative). */
    GameAreaRelative = 1 << 1,
    /** Built on the chat window frame (IsChatFramed). */
    ChatFramed = 1 << 2,
    /** A text-entry control (IsInputControl). */
    InputControl = 1 << 3,
    /** Its pixels of value 0 are drawn and hit too (IsTransparent answers 0). */
    Opaque = 1 << 4,
    /** Closing windows by kind passes it by and a right click keeps it (IsClosable answers 0). */
    NotClosable = 1 << 5,
    /**
     * What the world shows, not a window (a rain drop, a snow flake): drawn with the world's
     * pictures under every window, and never counted as a window (IsWorldPicture).
     */
    InTheWorld = 1 << 6,
};

/** A set of gump flags. */
class GumpFlags {
public:
    constexpr GumpFlags() = default;
    constexpr GumpFlags(GumpFlag flag) : bits_(static_cast<uint8_t>(flag)) {}

    constexpr bool has(GumpFlag flag) const { return (bits_ & static_cast<uint8_t>(flag)) != 0; }
    /** This set with flag added when on is set, else as it is. */
    constexpr GumpFlags with(GumpFlag flag, bool on) const { return on ? *this | flag : *this; }
    constexpr uint8_t bits() const { return bits_; }
    constexpr GumpFlags operator|(GumpFlags other) const { return fromBits(bits_ | other.bits_); }
    constexpr bool operator==(const GumpFlags&) const = default;

private:
    static constexpr GumpFlags fromBits(int bits)
    {
        GumpFlags f;
        f.bits_ = static_cast<uint8_t>(bits);
        return f;
    }
    uint8_t bits_ = 0;
};

constexpr GumpFlags operator|(GumpFlag a, GumpFlag b)
{
    return GumpFlags(a) | b;
}

/** A window's answer to what it is: its kind and its flags. */
struct GumpTraits {
    constexpr GumpTraits(GumpKind k = GumpKind::Plain, GumpFlags f = {}) : kind(k), flags(f) {}
    GumpKind kind;
    GumpFlags flags;
    constexpr bool operator==(const GumpTraits&) const = default;
};
