/** @file The packet table: one row per id of the length table with its length, its role and its name. */
#include "client/net/packet_table.h"

namespace {

// One entry of kPacketRows, built by the PACKET and UNNAMED macros below. The rows are the single
// source for three lookups. PacketRoleOf and PacketName index kPacketRows by id directly, and
// lengthsOf copies the length column into PacketLengthTable, which the framer reads through
// PacketTableLength. The static_asserts after the table keep each row's index equal to its id, so
// none of these lookups has to search.
struct PacketRow {
    // Equals the row's position in kPacketRows, as rowsInIdOrder checks. Only that check and
    // lengthsOf read it; the lookups use the id as an index instead of reading this field.
    uint8_t id;
    /** The total length with the id byte, or kVariableLength. */
    uint16_t length;
    PacketRole role;
    /** "PKT_" and the name; null for an id no packet of the client uses. */
    const char* name;
};

// The enumerator and the logged name come from one token: PACKET(Ping, 2, Ignored) becomes
// {PKT_Ping, 2, PacketRole::Ignored, "PKT_Ping"}. A name therefore cannot disagree with its id in
// the logs, and a name with no PKT_ enumerator in packet_table.h fails to compile.
#define PACKET(name, length, role) {PKT_##name, length, PacketRole::role, "PKT_" #name}
// For an id without an enumerator, the id is written as a number, the role is fixed at None and
// the name is null. Such a row only gives the framer a length to cut past, and its log lines print
// "?" for the name.
#define UNNAMED(id, length) {id, length, PacketRole::None, nullptr}

// Every id from 0x00 to 0xCC, in order. The roles (what arrives from a server):
// - None: a client packet, or an id without a name: no handler, so an arriving one is framed by
//   its length and meets the unknown-packet report. An unnamed id is in the table only so that
//   the stream can be cut past it.
// - Handled: its subsystem installs the handler (client/session's Install...Handlers()).
// - Ignored: a server may send it and it carries nothing the client keeps: it is taken whole,
//   counted, and dropped without the unknown-packet report. These rows are the one list of the
//   ignored ids.
// - Connection: the pause packet; the connection acts on it itself (CClientSock::DispatchPacket).
constexpr PacketRow kPacketRows[] = {
    //     name or id                  length           role
    PACKET(CreateCharacter,            104,             None),
    PACKET(Disconnect,                 5,               None),
    PACKET(MoveRequest,                7,               None),
    UNNAMED(0x03,                      kVariableLength),
    UNNAMED(0x04,                      2),
    PACKET(AttackRequest,              5,               None),
    PACKET(UseObject,                  5,               None),
    PACKET(PickUpItem,                 7,               None),
    PACKET(DropItem,                   14,              None),
    PACKET(SingleClick,                5,               None),
    UNNAMED(0x0A,                      11),
    UNNAMED(0x0B,                      266),
    UNNAMED(0x0C,                      kVariableLength),
    UNNAMED(0x0D,                      3),
    UNNAMED(0x0E,                      kVariableLength),
    UNNAMED(0x0F,                      61),
    UNNAMED(0x10,                      215),
    PACKET(MobileStatus,               kVariableLength, Handled),
    PACKET(TextCommand,                kVariableLength, None),
    PACKET(EquipItem,                  10,              None),
    UNNAMED(0x14,                      6),
    PACKET(Follow,                     9,               Handled),
    UNNAMED(0x16,                      1),
    UNNAMED(0x17,                      kVariableLength),
    UNNAMED(0x18,                      kVariableLength),
    UNNAMED(0x19,                      kVariableLength),
    PACKET(ObjectInfo,                 kVariableLength, Handled),
    PACKET(LoginConfirm,               37,              Handled),
    PACKET(Speech,                     kVariableLength, Handled),
    PACKET(DeleteObject,               5,               Handled),
    UNNAMED(0x1E,                      4),
    UNNAMED(0x1F,                      8),
    PACKET(PlayerUpdate,               19,              Handled),
    PACKET(MoveReject,                 8,               Handled),
    PACKET(MoveAck,                    3,               Handled),
    PACKET(Id23,                       26,              Handled),
    PACKET(OpenContainer,              7,               Handled),
    PACKET(AddItemToContainer,         20,              Handled),
    UNNAMED(0x26,                      5),
    PACKET(PickUpRejected,             2,               Handled),
    PACKET(Id28,                       5,               Handled),
    PACKET(Id29,                       1,               Handled),
    UNNAMED(0x2A,                      5),
    UNNAMED(0x2B,                      2),
    PACKET(DeathStatus,                2,               Handled),
    PACKET(MobileAttributes,           17,              Handled),
    PACKET(WornItem,                   15,              Handled),
    PACKET(Id2F,                       10,              Handled),
    PACKET(SetPlayerTarget,            5,               Handled),
    PACKET(ClearPlayerTarget,          1,               Handled),
    UNNAMED(0x32,                      2),
    PACKET(PauseControl,               2,               Connection),
    PACKET(StatusRequest,              10,              None),
    UNNAMED(0x35,                      653),
    UNNAMED(0x36,                      kVariableLength),
    UNNAMED(0x37,                      8),
    PACKET(WalkToLocation,             7,               Handled),
    PACKET(Group,                      9,               Handled),
    PACKET(Skills,                     kVariableLength, Handled),
    PACKET(BuyItems,                   kVariableLength, Handled),
    PACKET(ContainerContents,          kVariableLength, Handled),
    UNNAMED(0x3D,                      2),
    PACKET(Id3E,                       37,              Handled),
    PACKET(Id3F,                       kVariableLength, Handled),
    PACKET(Id40,                       201,             Handled),
    PACKET(TileDataUpdate,             kVariableLength, Handled),
    PACKET(Id42,                       kVariableLength, Handled),
    PACKET(Id43,                       553,             Handled),
    PACKET(Id44,                       713,             Handled),
    PACKET(Id45,                       5,               Handled),
    UNNAMED(0x46,                      kVariableLength),
    UNNAMED(0x47,                      11),
    UNNAMED(0x48,                      73),
    UNNAMED(0x49,                      93),
    UNNAMED(0x4A,                      5),
    UNNAMED(0x4B,                      9),
    UNNAMED(0x4C,                      kVariableLength),
    UNNAMED(0x4D,                      kVariableLength),
    PACKET(PersonalLight,              6,               Handled),
    PACKET(GlobalLight,                2,               Handled),
    UNNAMED(0x50,                      kVariableLength),
    UNNAMED(0x51,                      kVariableLength),
    UNNAMED(0x52,                      kVariableLength),
    PACKET(PopupMessage,               2,               Handled),
    PACKET(PlaySound,                  12,              Handled),
    PACKET(LoginComplete,              1,               Handled),
    PACKET(MapCourse,                  11,              Handled),
    PACKET(RegionInfo,                 110,             Handled),
    UNNAMED(0x58,                      106),
    UNNAMED(0x59,                      kVariableLength),
    UNNAMED(0x5A,                      kVariableLength),
    PACKET(Id5B,                       4,               Handled),
    PACKET(Id5C,                       2,               Ignored),
    PACKET(PlayCharacter,              73,              None),
    UNNAMED(0x5E,                      kVariableLength),
    UNNAMED(0x5F,                      49),
    UNNAMED(0x60,                      5),
    UNNAMED(0x61,                      9),
    UNNAMED(0x62,                      15),
    UNNAMED(0x63,                      13),
    UNNAMED(0x64,                      1),
    PACKET(Weather,                    4,               Handled),
    PACKET(BookPages,                  kVariableLength, Handled),
    UNNAMED(0x67,                      21),
    UNNAMED(0x68,                      kVariableLength),
    PACKET(Id69,                       kVariableLength, Ignored),
    PACKET(Id6A,                       3,               Ignored),
    UNNAMED(0x6B,                      9),
    PACKET(Target,                     19,              Handled),
    PACKET(PlayMusic,                  3,               Handled),
    PACKET(MobileAnimation,            14,              Handled),
    PACKET(SecureTrade,                kVariableLength, Handled),
    PACKET(GraphicEffect,              28,              Handled),
    PACKET(BulletinBoard,              kVariableLength, Handled),
    PACKET(WarMode,                    5,               Handled),
    PACKET(Ping,                       2,               Ignored), // the server's answer to the client's keep-alive
    PACKET(BuyList,                    kVariableLength, Handled),
    PACKET(RenameMobile,               35,              None),
    PACKET(Id76,                       16,              Handled),
    PACKET(MobileMoving,               17,              Handled),
    PACKET(MobileIncoming,             kVariableLength, Handled),
    UNNAMED(0x79,                      9),
    UNNAMED(0x7A,                      kVariableLength),
    PACKET(Sequence,                   2,               Handled),
    PACKET(PickerMenu,                 kVariableLength, Handled),
    PACKET(MenuChoice,                 13,              None),
    UNNAMED(0x7E,                      2),
    UNNAMED(0x7F,                      kVariableLength),
    PACKET(AccountLogin,               62,              None),
    PACKET(CharacterAndServerList,     kVariableLength, Handled),
    PACKET(LoginRejected,              2,               Handled),
    PACKET(DeleteCharacter,            39,              None),
    UNNAMED(0x84,                      69),
    PACKET(CharacterError,             2,               Handled),
    PACKET(CharacterListUpdate,        kVariableLength, Handled),
    UNNAMED(0x87,                      kVariableLength),
    PACKET(OpenPaperdoll,              66,              Handled),
    PACKET(CorpseEquipment,            kVariableLength, Handled),
    UNNAMED(0x8A,                      kVariableLength),
    PACKET(Id8B,                       kVariableLength, Handled),
    PACKET(RelayToGameServer,          11,              Handled),
    UNNAMED(0x8D,                      kVariableLength),
    UNNAMED(0x8E,                      kVariableLength),
    UNNAMED(0x8F,                      kVariableLength),
    PACKET(MapDetails,                 19,              Handled),
    PACKET(GameLogin,                  65,              None),
    PACKET(VersionedData92,            kVariableLength, Handled),
    PACKET(BookHeader,                 99,              Handled),
    PACKET(VersionedData94,            kVariableLength, Handled),
    PACKET(HuePicker,                  9,               Handled),
    UNNAMED(0x96,                      kVariableLength),
    PACKET(MovePlayer,                 2,               Handled),
    PACKET(MobileName,                 kVariableLength, Handled),
    PACKET(MultiPlacement,             26,              Handled),
    PACKET(Prompt,                     kVariableLength, Handled),
    PACKET(HelpRequest,                258,             None),
    UNNAMED(0x9C,                      309),
    UNNAMED(0x9D,                      51),
    PACKET(SellList,                   kVariableLength, Handled),
    PACKET(SellItems,                  kVariableLength, None),
    PACKET(SelectServer,               3,               None),
    PACKET(StatBarA1,                  9,               Handled),
    PACKET(StatBarA2,                  9,               Handled),
    PACKET(StatBarA3,                  9,               Handled),
    PACKET(HardwareSurvey,             149,             None),
    PACKET(OpenWebPage,                kVariableLength, Handled),
    PACKET(TipNotice,                  kVariableLength, Handled),
    PACKET(TipRequest,                 4,               None),
    PACKET(ServerList,                 kVariableLength, Handled),
    PACKET(CharacterList,              kVariableLength, Handled),
    PACKET(CombatTarget,               5,               Handled),
    PACKET(StringQuery,                kVariableLength, Handled),
    PACKET(StringQueryReply,           kVariableLength, None),
    PACKET(UnicodeSpeechRequest,       kVariableLength, None),
    PACKET(UnicodeSpeech,              kVariableLength, Handled),
    PACKET(DeathAnimation,             13,              Handled),
    PACKET(GenericGump,                kVariableLength, Handled),
    PACKET(GenericGumpReply,           kVariableLength, None),
    PACKET(ChatMessage,                kVariableLength, Handled),
    PACKET(ChatCommand,                kVariableLength, Handled),
    PACKET(TargetWithPreview,          kVariableLength, Handled),
    PACKET(OpenChat,                   64,              Handled),
    PACKET(HelpTextRequest,            9,               None),
    PACKET(HelpText,                   kVariableLength, Handled),
    PACKET(Profile,                    kVariableLength, Handled),
    PACKET(FeatureFlags,               3,               Handled),
    PACKET(PointerArrow,               6,               Handled),
    PACKET(SerialPair,                 9,               Ignored),
    PACKET(Season,                     3,               Handled),
    PACKET(ClientVersion,              kVariableLength, Handled),
    PACKET(VersionQuery,               kVariableLength, Handled),
    PACKET(ExtendedCommand,            kVariableLength, Handled),
    PACKET(HuedEffect,                 36,              Handled),
    PACKET(LocalizedMessage,           kVariableLength, Handled),
    PACKET(UnicodePrompt,              kVariableLength, Handled),
    PACKET(PageQueueDetails,           kVariableLength, Handled),
    PACKET(IdC4,                       6,               Handled),
    PACKET(MapBlockReport,             203,             None),
    PACKET(IdC6,                       1,               Handled),
    PACKET(ExtendedEffect,             49,              Handled),
    PACKET(IdC8,                       2,               Ignored),
    PACKET(IdC9,                       6,               Ignored),
    PACKET(IdCA,                       6,               Ignored),
    PACKET(PageQueueCount,             7,               Handled),
    PACKET(LocalizedMessageAffix,      kVariableLength, Handled),
};

#undef PACKET
#undef UNNAMED

// kPacketIdCount is 0xCD, so this demands exactly 205 rows; adding or dropping a row without
// moving the count stops the build.
static_assert(std::size(kPacketRows) == kPacketIdCount);

// Evaluated at compile time by the static_assert below: row i must hold id i. Together with the
// row count, this means every id from 0x00 to 0xCC has exactly one row and none appears twice,
// which is what lets kPacketRows be indexed by id. A row put out of place, say UNNAMED(0x3D) after
// PKT_Id3E, makes this return false at index 0x3D and stops the build.
constexpr bool rowsInIdOrder()
{
    for (size_t i = 0; i < std::size(kPacketRows); ++i)
        if (kPacketRows[i].id != i)
            return false;
    return true;
}
static_assert(rowsInIdOrder(), "one row per id, in id order");

// Builds the length column by id at compile time for PacketLengthTable. Each row writes its own
// id's slot, and with the order and count checks every slot is written exactly once. For example,
// lengths[0x73] is 2 (Ping) and lengths[0x1C] is kVariableLength (Speech).
constexpr std::array<uint16_t, kPacketIdCount> lengthsOf()
{
    // The {} zero-fills every slot first, because constant evaluation may not read an
    // uninitialised element.
    std::array<uint16_t, kPacketIdCount> lengths{};
    for (const PacketRow& row : kPacketRows)
        lengths[row.id] = row.length;
    return lengths;
}

} // namespace

// constinit forces the table to be filled during compilation, so it holds its lengths before any
// dynamic initialisation runs. Code in another file's static initialiser that frames a packet
// through PacketTableLength therefore cannot find it still zeroed. PacketTableLength(0x33) then
// gives 2, and an id of 0xCD or more gives 0 without touching the array.
constinit const std::array<uint16_t, kPacketIdCount> PacketLengthTable = lengthsOf();

// Ids past the table, 0xCD to 0xFF, report None like a client packet. ResetPacketHandlers leaves
// their handler null, so one that reaches dispatch goes to the unknown-packet report, though the
// framer has no length for it (PacketTableLength gives 0).
PacketRole PacketRoleOf(uint8_t id)
{
    // The bounds test comes first because kPacketRows has 205 entries while a uint8_t id reaches
    // 255.
    return id < kPacketIdCount ? kPacketRows[id].role : PacketRole::None;
}

const char* PacketName(uint8_t id)
{
    // The same bound as PacketRoleOf, so the two lookups agree on which ids are past the table.
    return id < kPacketIdCount ? kPacketRows[id].name : nullptr;
}
