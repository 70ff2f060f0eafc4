/** @file Books, bulletin boards, paperdolls, signs, server-described gumps, map courses and region descriptions applied. */
#pragma once

struct BookHeaderPacket;
struct BookPagesPacket;
struct BulletinBoardPacket;
struct ProfilePacket;
struct OpenPaperdollPacket;
struct SignPacket;
struct GenericGumpPacket;
struct MapCoursePacket;
struct RegionInfoPacket;

/** Puts the handlers of these packets into the dispatch table. */
void InstallWindowHandlers();

/** A book in the world opens its window, or the open one takes the new title and author. */
void ApplyBookHeader(const BookHeaderPacket& p);
/** The pages go into the book's open window (none: they are dropped). */
void ApplyBookPages(const BookPagesPacket& p);
// The board and course windows are not built: their packets are read and checked, and what they
// would show goes nowhere.
/** A message body of an object in the world ends the wait for the board message asked for. */
void ApplyBulletinBoard(const BulletinBoardPacket& p);
void ApplyProfile(const ProfilePacket& p);
void ApplyOpenPaperdoll(const OpenPaperdollPacket& p);
/** Opens the sign, unless one of the object is open already. */
void ApplySign(const SignPacket& p);
/** The gump manager reads the packet and shows the gump. */
void ApplyGenericGump(const GenericGumpPacket& p);
void ApplyMapCourse(const MapCoursePacket& p);
void ApplyRegionInfo(const RegionInfoPacket& p);
