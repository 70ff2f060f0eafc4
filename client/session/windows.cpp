/** @file Books, bulletin boards, paperdolls, signs, server-described gumps, map courses and region descriptions applied. */
#include "client/session/windows.h"

#include "client/core/gump_services.h"
#include "client/gumps/game/course_gump.h"
#include "client/gumps/game/game_windows.h"
#include "client/gumps/game/paperdoll_gump.h"
#include "client/net/packet_table.h"
#include "client/net/packets_windows.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"

void ApplyBookHeader(const BookHeaderPacket&) {}

void ApplyBookPages(const BookPagesPacket&) {}

void ApplyBulletinBoard(const BulletinBoardPacket& p)
{
    if (p.sub != kBoardMessageBody || CObjectManager::FindObject(p.message.message) == nullptr)
        return;
    Game().boardRequestPending = false;
}

void ApplyOpenPaperdoll(const OpenPaperdollPacket& p)
{
    OpenPaperdollGump(p.serial, p.title);
}

void ApplySign(const SignPacket& p)
{
    OpenSignGump(p.serial, p.art, p.first);
}

void ApplyGenericGump(const GenericGumpPacket& p)
{
    gumpManager().OnServerGumpPacket(p.bytes, p.length);
}

void ApplyMapCourse(const MapCoursePacket& p)
{
    ApplyCourseChange(p.serial, p.action, p.pin, p.x, p.y);
}

void ApplyRegionInfo(const RegionInfoPacket&) {}

void InstallWindowHandlers()
{
    SetPacketHandler<DecodeBookHeader, ApplyBookHeader>(PKT_BookHeader);
    SetPacketHandler<DecodeBookPages, ApplyBookPages>(PKT_BookPages);
    SetPacketHandler<DecodeBulletinBoard, ApplyBulletinBoard>(PKT_BulletinBoard);
    SetPacketHandler<DecodeOpenPaperdoll, ApplyOpenPaperdoll>(PKT_OpenPaperdoll);
    SetPacketHandler<DecodeSign, ApplySign>(PKT_Id8B);
    SetPacketHandler<DecodeGenericGump, ApplyGenericGump>(PKT_GenericGump);
    SetPacketHandler<DecodeMapCourse, ApplyMapCourse>(PKT_MapCourse);
    SetPacketHandler<DecodeRegionInfo, ApplyRegionInfo>(PKT_RegionInfo);
}
