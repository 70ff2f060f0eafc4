/** @file Books, bulletin boards, paperdolls, signs, server-described gumps, map courses and region descriptions applied. */
#include "client/session/windows.h"
#include "client/session/apply_common.h"

#include "client/core/gump_services.h"
#include "client/gumps/game/book_gump.h"
#include "client/gumps/game/board_gump.h"
#include "client/gumps/game/course_gump.h"
#include "client/gumps/game/game_windows.h"
#include "client/gumps/game/paperdoll_gump.h"
#include "client/gumps/game/profile_gump.h"
#include "client/net/packet_table.h"
#include "client/net/packets_windows.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"

// The header is dropped when the book's object is unknown or roomForWindow refuses another window;
// whether the player asked for this serial goes along to that check.
void ApplyBookHeader(const BookHeaderPacket& p)
{
    if (CObjectManager::FindObject(p.serial) == nullptr ||
        !gamepackets::roomForWindow("a book", gamepackets::askedByPlayer(p.serial)))
        return;
    OpenBookGump(p.serial, p.title, p.author, p.pages, p.allPages, p.writable);
}

void ApplyBookPages(const BookPagesPacket& p)
{
    // Pages for a book whose object is unknown are dropped; otherwise each page is passed to
    // FillBookPage in the order the packet lists them.
    if (CObjectManager::FindObject(p.serial) == nullptr)
        return;
    for (const BookPage& page : p.pages)
        FillBookPage(p.serial, page.number, page.lines);
}

void ApplyBulletinBoard(const BulletinBoardPacket& p)
{
    // A board or a message the client does not have is passed over.
    const BoardMessage& m = p.message;
    if (CObjectManager::FindObject(m.board) == nullptr)
        return;
    // Opening a board needs only the board object to be known, so this case is handled before the
    // message object is looked up.
    if (p.sub == kBoardOpen) {
        if (gamepackets::roomForWindow("a bulletin board", gamepackets::askedByPlayer(m.board)))
            OpenBoardGump(m.board, p.name);
        return;
    }
    // Message lines and message bodies both need the message object known as well as the board.
    if (CObjectManager::FindObject(m.message) == nullptr)
        return;
    if (p.sub == kBoardMessageLine) {
        // A message line with no open window for its board is dropped.
        if (CBBGump* board = FindBoardGump(m.board))
            board->AddMessageLine(m.message, m.parent, m.poster, m.subject, m.time);
        return;
    }
    // The message answers the board's request, whether its window has room or not.
    const bool asked = Game().boardRequestPending;
    Game().boardRequestPending = false;
    if (gamepackets::roomForWindow("a bulletin board's message", asked))
        OpenBoardMessage(m);
}

void ApplyProfile(const ProfilePacket& p)
{
    if (!gamepackets::roomForWindow("a profile"))
        return;
    // The profile window gets the player's serial, or 0 while no player exists yet.
    OpenProfileGump(p, World().player != nullptr ? World().player->serial : 0);
}

void ApplyOpenPaperdoll(const OpenPaperdollPacket& p)
{
    if (!gamepackets::roomForWindow("a paperdoll", gamepackets::askedByPlayer(p.serial)))
        return;
    OpenPaperdollGump(p.serial, p.title);
}

void ApplySign(const SignPacket& p)
{
    if (!gamepackets::roomForWindow("a sign"))
        return;
    OpenSignGump(p.serial, p.art, p.first);
}

void ApplyGenericGump(const GenericGumpPacket& p)
{
    // The gump's window is refused past the most windows there may be where its reply is made.
    gumpManager().OnServerGumpPacket(p.bytes, p.length);
}

void ApplyMapCourse(const MapCoursePacket& p)
{
    // The serial, action, pin and coordinates are passed on to ApplyCourseChange as they came.
    ApplyCourseChange(p.serial, p.action, p.pin, p.x, p.y);
}

// Region info is decoded by its handler, and this function then ignores it.
void ApplyRegionInfo(const RegionInfoPacket&) {}

void InstallWindowHandlers()
{
    // Each call binds one packet id to its decoder and to the Apply function above that takes the
    // decoded packet.
    SetPacketHandler<DecodeBookHeader, ApplyBookHeader>(PKT_BookHeader);
    SetPacketHandler<DecodeBookPages, ApplyBookPages>(PKT_BookPages);
    SetPacketHandler<DecodeBulletinBoard, ApplyBulletinBoard>(PKT_BulletinBoard);
    SetPacketHandler<DecodeOpenPaperdoll, ApplyOpenPaperdoll>(PKT_OpenPaperdoll);
    SetPacketHandler<DecodeProfile, ApplyProfile>(PKT_Profile);
    SetPacketHandler<DecodeSign, ApplySign>(PKT_Id8B);
    SetPacketHandler<DecodeGenericGump, ApplyGenericGump>(PKT_GenericGump);
    SetPacketHandler<DecodeMapCourse, ApplyMapCourse>(PKT_MapCourse);
    SetPacketHandler<DecodeRegionInfo, ApplyRegionInfo>(PKT_RegionInfo);
}
