/** @file Packets of books, bulletin boards, paperdolls, signs, server-described gumps, map courses and region descriptions, read into plain structs. */
#pragma once

#include "client/net/packet_dispatch.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/** The most pages a page packet can carry (each page takes at least its number and line count). */
constexpr uint16_t kMaxBookPages = (0xFFFF - 9) / 4;
/** A book page keeps at most this many lines, each of at most kBookLineChars characters. */
constexpr size_t kBookPageLines = 20;
constexpr size_t kBookLineChars = 79;
/** A board message body keeps at most this many lines. */
constexpr size_t kBoardBodyLines = 80;

/** 0x93: a book's title and author. */
struct BookHeaderPacket {
    uint32_t serial = 0;
    /** Byte 5: the book is sent whole (every page arrives); else its pages are asked for as they are shown. */
    bool allPages = false;
    /** Byte 6: the player may write in it (a book sent whole only). */
    bool writable = false;
    /** The page count, at most kMaxBookPages. */
    uint16_t pages = 0;
    /** Cut to 59 and 29 characters. */
    std::string title, author;
};

/** One page of 0x66: its number and its lines (cut to kBookPageLines, each to kBookLineChars). */
struct BookPage {
    uint16_t number = 0;
    std::vector<std::string> lines;
};

/** 0x66: pages of a book, in the packet's order. */
struct BookPagesPacket {
    uint32_t serial = 0;
    std::vector<BookPage> pages;
};

/** The sub-commands of 0x71 the server sends. */
enum : uint8_t {
    kBoardOpen = 0,
    kBoardMessageLine = 1,
    kBoardMessageBody = 2,
};

/** A board message line (0x71 sub-command 1) or the head of a message body (sub-command 2). */
struct BoardMessage {
    uint32_t board = 0;
    uint32_t message = 0;
    /** The message answered (0: none); a line only. */
    uint32_t parent = 0;
    /** Cut to 31, 79 and 79 characters. */
    std::string poster, subject, time;
    /** The body only: the poster's figure, its graphic and hue pairs, and the text. */
    uint16_t bodyGraphic = 0, bodyHue = 0;
    std::vector<std::pair<uint16_t, uint16_t>> pairs;
    /** At most kBoardBodyLines, each cut to 79 characters. */
    std::vector<std::string> lines;
};

/** 0x71: a board opened (its name), a message line of its list, or a message's body. */
struct BulletinBoardPacket {
    uint8_t sub = 0;
    /** Opened: the board's name, cut to 29 characters. */
    std::string name;
    /** The board in every sub-command; the rest for a line or a body. */
    BoardMessage message;
};

/** 0x88: a mobile's paperdoll. */
struct OpenPaperdollPacket {
    uint32_t serial = 0;
    /** Cut to 59 characters. */
    std::string title;
    uint8_t flags = 0;
};

/** 0x8B: a sign with its art and two texts. */
struct SignPacket {
    uint32_t serial = 0;
    uint16_t art = 0;
    std::string first, second;
};

/** 0xB0: the server-described gump, handed whole to the gump manager (which checks every count and length). */
struct GenericGumpPacket {
    /** The packet as received; valid while it is applied. */
    const uint8_t* bytes = nullptr;
    size_t length = 0;
};

/** 0x56: a pin of a map's course, or the course's editing state. */
struct MapCoursePacket {
    uint32_t serial = 0;
    /** 1-5 pin edits (add, insert, move, remove, clear), 7 editable (pin 1) or not, 8 edit refused. */
    uint8_t action = 0;
    uint8_t pin = 0;
    uint16_t x = 0, y = 0;
};

/** 0x57: a region description, read whole and not kept (the client shows nothing of it). */
struct RegionInfoPacket {};

/** 0xB8: a character's profile: its title, the server's fixed text and the owner's text (each cut to kProfileTextUnits). */
struct ProfilePacket {
    uint32_t serial = 0;
    std::string title;
    std::u16string fixedText, profileText;
};
inline constexpr size_t kProfileTextUnits = 1023;

bool DecodeBookHeader(PacketIn& in, BookHeaderPacket& out);
/** Refuses pages whose lines reach past the packet. */
bool DecodeBookPages(PacketIn& in, BookPagesPacket& out);
/** Refuses texts past the packet; drops other sub-commands without a log line. */
bool DecodeBulletinBoard(PacketIn& in, BulletinBoardPacket& out);
/** Refuses texts that run past the packet unterminated. */
bool DecodeProfile(PacketIn& in, ProfilePacket& out);
bool DecodeOpenPaperdoll(PacketIn& in, OpenPaperdollPacket& out);
/** Refuses a first text past the packet or an unterminated second one. */
bool DecodeSign(PacketIn& in, SignPacket& out);
bool DecodeGenericGump(PacketIn& in, GenericGumpPacket& out);
bool DecodeMapCourse(PacketIn& in, MapCoursePacket& out);
bool DecodeRegionInfo(PacketIn& in, RegionInfoPacket& out);
