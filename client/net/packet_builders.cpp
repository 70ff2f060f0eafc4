/** @file The client packet builders. */
#include "client/net/packet_builders.h"

#include "client/core/hw_profile.h"
#include "client/net/client_sock.h"
#include "client/net/packet_buffer.h"
#include "client/net/packet_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Written as the first 32-bit word after the packet id in the create-character, status-request and
// play-character packets. The status-request and play-character packets put it in the serial slot
// through serialPacket.
constexpr uint32_t kOpening = 0xEDEDEDED;

// Read anew for each packet that carries it, so a packet built before and after a change of
// connection carries different hosts.
uint32_t clientAddress()
{
    return ActiveConnectionHostAddress();
}

} // namespace

// The fields go out strictly in the order of the writer calls, not in the order of the struct. The
// two 30-byte fixed texts come after the opening word, two 0xFFFF words and a zero byte.
void BuildCreateCharacterPacket(uint8_t* buffer, const CreateCharacterFields& f)
{
    StartPacket(buffer, PKT_CreateCharacter);
    WritePacketU32(buffer, kOpening);
    WritePacketU16(buffer, 0xFFFF);
    WritePacketU16(buffer, 0xFFFF);
    WritePacketU8(buffer, 0);
    WritePacketFixedText(buffer, f.name.c_str(), 30);
    WritePacketFixedText(buffer, f.password.c_str(), 30);
    // Sex and the three stats take one byte each, in this order.
    for (uint8_t value : {f.sex, f.strength, f.dexterity, f.intelligence})
        WritePacketU8(buffer, value);
    // The three skills go out interleaved, each skill id followed by its value, e.g. skill[0],
    // skillValue[0], skill[1] and so on, not as two arrays.
    for (int i = 0; i < 3; ++i) {
        WritePacketU8(buffer, f.skill[i]);
        WritePacketU8(buffer, f.skillValue[i]);
    }
    // Five 16-bit words, skin hue first, then hair item and hue, then facial hair item and hue.
    for (uint16_t value : {f.skinHue, f.hairItem, f.hairHue, f.facialHairItem, f.facialHairHue})
        WritePacketU16(buffer, value);
    WritePacketU8(buffer, f.startLocation);
    WritePacketU8(buffer, f.slot);
    WritePacketU16(buffer, f.shirtHue);
    WritePacketU16(buffer, f.pantsHue);
    // The host address sits between the clothing hues and the value pair.
    WritePacketU32(buffer, clientAddress());
    WritePacketU16(buffer, f.pair[1]);
    WritePacketU16(buffer, f.pair[0]);
}

// The packet is only the id and an all-ones word.
void BuildDisconnectPacket(uint8_t* buffer)
{
    StartPacket(buffer, PKT_Disconnect);
    WritePacketU32(buffer, 0xFFFFFFFF);
}

void BuildMoveRequestPacket(uint8_t* buffer, uint8_t direction, uint8_t sequence, uint32_t walkKey)
{
    StartPacket(buffer, PKT_MoveRequest);
    WritePacketU8(buffer, direction);
    WritePacketU8(buffer, sequence);
    WritePacketU32(buffer, walkKey);
}

namespace {
// Shared head of most builders: StartPacket opens the packet with the id and the 32-bit word
// follows. Callers append their own fields after it, so StartPacket must run before any writer of
// the same packet.
void serialPacket(uint8_t* buffer, uint8_t id, uint32_t serial)
{
    StartPacket(buffer, id);
    WritePacketU32(buffer, serial);
}
} // namespace

void BuildAttackRequestPacket(uint8_t* buffer, uint32_t serial)
{
    serialPacket(buffer, PKT_AttackRequest, serial);
}

void BuildUseObjectPacket(uint8_t* buffer, uint32_t serial)
{
    serialPacket(buffer, PKT_UseObject, serial);
}

void BuildPickUpItemPacket(uint8_t* buffer, uint32_t serial, uint16_t amount)
{
    serialPacket(buffer, PKT_PickUpItem, serial);
    WritePacketU16(buffer, amount);
}

void BuildDropItemPacket(uint8_t* buffer, uint32_t serial, uint16_t x, uint16_t y, uint8_t z, uint32_t target)
{
    serialPacket(buffer, PKT_DropItem, serial);
    WritePacketU16(buffer, x);
    WritePacketU16(buffer, y);
    WritePacketU8(buffer, z);
    WritePacketU32(buffer, target);
}

void BuildSingleClickPacket(uint8_t* buffer, uint32_t serial)
{
    serialPacket(buffer, PKT_SingleClick, serial);
}

// The length counts only the text. The terminator written at the end is extra.
void BuildTextCommandPacket(uint8_t* buffer, uint8_t type, const char* text, size_t length)
{
    StartPacket(buffer, PKT_TextCommand);
    WritePacketU8(buffer, type);
    size_t n = 0;
    // The scan stops at `length`, at the first zero byte, or at once for a null text. "abcdef"
    // with length 4 sends "abcd" and a zero; a null text sends only the zero.
    while (text != nullptr && n < length && text[n] != 0)
        ++n;
    WritePacketBytes(buffer, text, n);
    WritePacketU8(buffer, 0);
}

void BuildEquipItemPacket(uint8_t* buffer, uint32_t item, uint8_t layer, uint32_t mobile)
{
    serialPacket(buffer, PKT_EquipItem, item);
    WritePacketU8(buffer, layer);
    WritePacketU32(buffer, mobile);
}

// Uses the move acknowledgement id with two zero bytes, not a packet id of its own.
void BuildWalkResyncPacket(uint8_t* buffer)
{
    StartPacket(buffer, PKT_MoveAck);
    WritePacketU8(buffer, 0);
    WritePacketU8(buffer, 0);
}

void BuildDeathStatusPacket(uint8_t* buffer, uint8_t status)
{
    StartPacket(buffer, PKT_DeathStatus);
    WritePacketU8(buffer, status);
}

void BuildStatusRequestPacket(uint8_t* buffer, uint8_t type, uint32_t serial)
{
    // The opening word takes the serial slot and the real serial goes last, after the type byte.
    serialPacket(buffer, PKT_StatusRequest, kOpening);
    WritePacketU8(buffer, type);
    WritePacketU32(buffer, serial);
}

void BuildSkillLockPacket(uint8_t* buffer, uint16_t skill, uint8_t lock)
{
    StartPacket(buffer, PKT_Skills);
    WritePacketU16(buffer, skill);
    WritePacketU8(buffer, lock);
}

// No item count is written: the entries follow the flag directly, 7 bytes each (layer, serial,
// amount), so the receiver can only tell their number from the packet length.
void BuildBuyItemsPacket(uint8_t* buffer, uint32_t vendor, uint8_t flag, const std::vector<BuyItem>& items)
{
    serialPacket(buffer, PKT_BuyItems, vendor);
    WritePacketU8(buffer, flag);
    for (const BuyItem& item : items) {
        WritePacketU8(buffer, item.layer);
        WritePacketU32(buffer, item.serial);
        WritePacketU16(buffer, item.amount);
    }
}

void BuildMapCoursePacket(uint8_t* buffer, uint32_t serial, uint8_t action, uint8_t point, uint16_t x, uint16_t y)
{
    serialPacket(buffer, PKT_MapCourse, serial);
    WritePacketU8(buffer, action);
    WritePacketU8(buffer, point);
    // The subtraction wraps in 16 bits: an x of 10 goes out as 65522.
    WritePacketU16(buffer, static_cast<uint16_t>(x - 24));
    WritePacketU16(buffer, static_cast<uint16_t>(y - 31));
}

void BuildPlayCharacterPacket(uint8_t* buffer, const char* name, uint32_t slot, uint16_t installedMaps,
                              uint32_t loginCounter)
{
    serialPacket(buffer, PKT_PlayCharacter, kOpening);
    WritePacketFixedText(buffer, name, 30);
    uint8_t extra[30] = {};
    extra[5] = static_cast<uint8_t>(installedMaps);
    extra[6] = static_cast<uint8_t>(installedMaps >> 8);
    // The counter goes in high byte first: 0x01020304 fills extra[10..13] with 01, 02, 03, 04.
    // This is the reverse of the low-first maps mask.
    for (int i = 0; i < 4; ++i)
        extra[10 + i] = static_cast<uint8_t>(loginCounter >> (24 - 8 * i));
    // All 30 bytes go out, including the zeros in every byte not set above.
    WritePacketBytes(buffer, extra, sizeof extra);
    WritePacketU32(buffer, slot);
    WritePacketU32(buffer, clientAddress());
}

// Shares the page packet's layout: one page, its number, and 0xFFFF where the page packet writes
// its line count.
void BuildBookPageRequestPacket(uint8_t* buffer, uint32_t book, uint16_t page)
{
    serialPacket(buffer, PKT_BookPages, book);
    WritePacketU16(buffer, 1);
    WritePacketU16(buffer, page);
    WritePacketU16(buffer, 0xFFFF);
}

void BuildBookPagePacket(uint8_t* buffer, uint32_t book, uint16_t page, const std::vector<std::string>& lines)
{
    serialPacket(buffer, PKT_BookPages, book);
    WritePacketU16(buffer, 1);
    WritePacketU16(buffer, page);
    // The count is the vector's size cut to 16 bits, and every line is written after it.
    WritePacketU16(buffer, static_cast<uint16_t>(lines.size()));
    for (const std::string& line : lines)
        WritePacketText0(buffer, line.c_str());
}

void BuildTargetResponsePacket(uint8_t* buffer, uint8_t type, uint32_t targetId, uint8_t cursorFlag, uint32_t serial,
                               uint16_t x, uint16_t y, uint16_t z, uint16_t graphic)
{
    StartPacket(buffer, PKT_Target);
    WritePacketU8(buffer, type);
    WritePacketU32(buffer, targetId);
    WritePacketU8(buffer, cursorFlag);
    WritePacketU32(buffer, serial);
    for (uint16_t value : {x, y, z, graphic})
        WritePacketU16(buffer, value);
}

void BuildSecureTradePacket(uint8_t* buffer, uint8_t action, uint32_t first, uint32_t second, uint32_t third)
{
    StartPacket(buffer, PKT_SecureTrade);
    WritePacketU8(buffer, action);
    for (uint32_t value : {first, second, third})
        WritePacketU32(buffer, value);
    // A zero byte closes the packet after the three words, whatever the action.
    WritePacketU8(buffer, 0);
}

void BuildBulletinBoardRequestPacket(uint8_t* buffer, uint8_t subCommand, uint32_t board, uint32_t message)
{
    StartPacket(buffer, PKT_BulletinBoard);
    WritePacketU8(buffer, subCommand);
    WritePacketU32(buffer, board);
    WritePacketU32(buffer, message);
}

namespace {
/** A byte length (terminator included) and the text with its terminator; texts cut to 254 bytes. */
void lengthPrefixedText(uint8_t* buffer, const std::string& text)
{
    // A 300-byte text is cut to 254, so the prefix is 255 and still fits one byte. An empty text
    // sends a prefix of 1 and only the terminator.
    const size_t length = text.size() < 254 ? text.size() : 254;
    WritePacketU8(buffer, static_cast<uint8_t>(length + 1));
    WritePacketBytes(buffer, text.data(), length);
    WritePacketU8(buffer, 0);
}
} // namespace

void BuildBulletinBoardPostPacket(uint8_t* buffer, uint8_t subCommand, uint32_t board, uint32_t replyTo,
                                  const std::string& subject, const std::vector<std::string>& lines)
{
    // The post reuses the request's head, with the reply target in the message slot. The subject
    // and lines follow.
    BuildBulletinBoardRequestPacket(buffer, subCommand, board, replyTo);
    lengthPrefixedText(buffer, subject);
    // The line count is one byte ahead of the lines.
    WritePacketU8(buffer, static_cast<uint8_t>(lines.size()));
    for (const std::string& line : lines)
        lengthPrefixedText(buffer, line);
}

void BuildWarModePacket(uint8_t* buffer, uint8_t war, uint8_t b1, uint8_t b2, uint8_t b3)
{
    StartPacket(buffer, PKT_WarMode);
    // Four single bytes with no padding: the war flag and then the three bytes as given.
    for (uint8_t value : {war, b1, b2, b3})
        WritePacketU8(buffer, value);
}

void BuildPingPacket(uint8_t* buffer, uint8_t sequence)
{
    StartPacket(buffer, PKT_Ping);
    WritePacketU8(buffer, sequence);
}

void BuildRenameMobilePacket(uint8_t* buffer, uint32_t serial, const char* name)
{
    serialPacket(buffer, PKT_RenameMobile, serial);
    WritePacketFixedText(buffer, name, 30);
}

void BuildMenuChoicePacket(uint8_t* buffer, uint32_t serial, uint16_t menuId, uint16_t index, uint16_t graphic,
                           uint16_t hue)
{
    serialPacket(buffer, PKT_MenuChoice, serial);
    for (uint16_t value : {menuId, index, graphic, hue})
        WritePacketU16(buffer, value);
}

void BuildAccountLoginPacket(uint8_t* buffer, const char* account, const char* password, uint8_t flag)
{
    // The account and password take 30-byte fixed fields and the flag byte ends the packet.
    StartPacket(buffer, PKT_AccountLogin);
    WritePacketFixedText(buffer, account, 30);
    WritePacketFixedText(buffer, password, 30);
    WritePacketU8(buffer, flag);
}

void BuildDeleteCharacterPacket(uint8_t* buffer, uint32_t slot, const char* password)
{
    // The password goes first, although it is the last parameter, then the slot as a full 32-bit
    // word and the host address.
    StartPacket(buffer, PKT_DeleteCharacter);
    WritePacketFixedText(buffer, password, 30);
    WritePacketU32(buffer, slot);
    WritePacketU32(buffer, clientAddress());
}

void BuildBookHeaderPacket(uint8_t* buffer, uint32_t book, const char* title, const char* author)
{
    // Two zero bytes and a zero word come between the serial and the 60-byte title and 30-byte
    // author.
    serialPacket(buffer, PKT_BookHeader, book);
    WritePacketU8(buffer, 0);
    WritePacketU8(buffer, 0);
    WritePacketU16(buffer, 0);
    WritePacketFixedText(buffer, title, 60);
    WritePacketFixedText(buffer, author, 30);
}

void BuildHueChoicePacket(uint8_t* buffer, uint32_t serial, uint16_t value, uint16_t hue)
{
    serialPacket(buffer, PKT_HuePicker, serial);
    WritePacketU16(buffer, value);
    WritePacketU16(buffer, hue);
}

void BuildNameRequestPacket(uint8_t* buffer, uint32_t serial)
{
    serialPacket(buffer, PKT_MobileName, serial);
}

void BuildPromptReplyPacket(uint8_t* buffer, uint32_t serial, uint32_t promptId, uint32_t type, const char* text)
{
    serialPacket(buffer, PKT_Prompt, serial);
    WritePacketU32(buffer, promptId);
    WritePacketU32(buffer, type);
    // The text ends the packet, after the serial, prompt id and type words.
    WritePacketText0(buffer, text);
}

void BuildHelpRequestPacket(uint8_t* buffer, uint8_t type, const char* text)
{
    StartPacket(buffer, PKT_HelpRequest);
    WritePacketU8(buffer, type);
    // The text takes a fixed 256-byte field however short it is.
    WritePacketFixedText(buffer, text, 256);
}

void BuildSellItemsPacket(uint8_t* buffer, uint32_t vendor, const std::vector<SellItem>& items)
{
    serialPacket(buffer, PKT_SellItems, vendor);
    // Unlike the buy packet, the item count goes first as 16 bits, followed by 6 bytes per item.
    WritePacketU16(buffer, static_cast<uint16_t>(items.size()));
    for (const SellItem& item : items) {
        WritePacketU32(buffer, item.serial);
        WritePacketU16(buffer, item.amount);
    }
}

void BuildSelectServerPacket(uint8_t* buffer, uint16_t index)
{
    StartPacket(buffer, PKT_SelectServer);
    WritePacketU16(buffer, index);
}

void BuildHardwareSurveyPacket(uint8_t* buffer, const HWProfile& p)
{
    StartPacket(buffer, PKT_HardwareSurvey);
    WritePacketU8(buffer, p.processorType);
    WritePacketU16(buffer, p.processorClock);
    WritePacketU8(buffer, p.nProcessors);
    // The four description fields go out as 32 raw bytes each, not cut at a terminator, so each
    // source must hold at least 32 bytes.
    WritePacketBytes(buffer, p.szVideoCardDescrip1, 32);
    WritePacketBytes(buffer, p.szVideoCardDescrip2, 32);
    WritePacketBytes(buffer, p.szModemManufacturer, 32);
    WritePacketBytes(buffer, p.szModemDescrip, 32);
    WritePacketU16(buffer, p.totalRAMInMB);
    WritePacketU16(buffer, p.largestPartitionInMB);
    // A negative bias keeps its two's-complement bits through the cast; -60 goes out as
    // 0xFFFFFFC4.
    WritePacketU32(buffer, static_cast<uint32_t>(p.timeZoneBias));
    // The record's last two words carry nothing today.
    WritePacketU32(buffer, 0);
    WritePacketU32(buffer, 0);
}

void BuildTipRequestPacket(uint8_t* buffer, uint16_t number, uint8_t flag)
{
    StartPacket(buffer, PKT_TipRequest);
    WritePacketU16(buffer, number);
    WritePacketU8(buffer, flag);
}

void BuildStringQueryReplyPacket(uint8_t* buffer, uint32_t serial, uint16_t id, uint8_t accepted, const char* text)
{
    serialPacket(buffer, PKT_StringQueryReply, serial);
    WritePacketU16(buffer, id);
    WritePacketU8(buffer, accepted);
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    // The length counts the terminator: "yes" gives 4, and a null text gives 1.
    WritePacketU16(buffer, static_cast<uint16_t>(length + 1));
    WritePacketText0(buffer, text);
}

void BuildHelpTextRequestPacket(uint8_t* buffer, uint32_t serial, uint8_t flag, const char language[3])
{
    serialPacket(buffer, PKT_HelpTextRequest, serial);
    WritePacketU8(buffer, flag);
    // The language goes out as exactly 3 raw bytes, with no terminator.
    WritePacketBytes(buffer, language, 3);
}

void BuildOpenChatPacket(uint8_t* buffer, const std::u16string& name)
{
    StartPacket(buffer, PKT_OpenChat);
    WritePacketU8(buffer, 0);
    // A shorter name is padded with zero units to 30. A name of 30 units or more still gets the
    // zero word after it.
    for (size_t i = 0; i < 30; ++i)
        WritePacketU16(buffer, i < name.size() ? name[i] : 0);
    WritePacketU16(buffer, 0);
}

void BuildProfileRequestPacket(uint8_t* buffer, uint32_t serial)
{
    StartPacket(buffer, PKT_Profile);
    WritePacketU8(buffer, 0);
    WritePacketU32(buffer, serial);
}

void BuildProfileUpdatePacket(uint8_t* buffer, uint32_t serial, const std::u16string& text)
{
    // Capped at 0xFFFF units, so the count fits the 16-bit length field written below.
    const size_t units = std::min<size_t>(text.size(), 0xFFFF);
    StartPacket(buffer, PKT_Profile);
    WritePacketU8(buffer, 1);
    WritePacketU32(buffer, serial);
    WritePacketU16(buffer, 1);
    WritePacketU16(buffer, static_cast<uint16_t>(units));
    for (size_t i = 0; i < units; ++i)
        WritePacketU16(buffer, static_cast<uint16_t>(text[i]));
}

void BuildEscalationPacket(uint8_t* buffer, int32_t callNumber, const std::u16string& text)
{
    // Capped at 255 units, so the byte count (at most 510) fits its 16-bit field.
    const size_t units = std::min<size_t>(text.size(), 255);
    char number[16];
    // The 16-byte buffer holds any 32-bit value in decimal, e.g. "-2147483648" is 11 characters
    // plus the terminator.
    std::snprintf(number, sizeof number, "%d", callNumber);
    StartPacket(buffer, PKT_TextCommand);
    // The sub-type byte follows the text-command id, as in a text command's type byte.
    WritePacketU8(buffer, 239);
    WritePacketText0(buffer, number);
    WritePacketU16(buffer, static_cast<uint16_t>(units * 2));
    for (size_t i = 0; i < units; ++i) {
        // Little-endian units, whatever the host's order.
        const auto unit = static_cast<uint16_t>(text[i]);
        WritePacketU8(buffer, static_cast<uint8_t>(unit & 0xFF));
        WritePacketU8(buffer, static_cast<uint8_t>(unit >> 8));
    }
}

void BuildSerialPairPacket(uint8_t* buffer, uint32_t serial)
{
    serialPacket(buffer, PKT_SerialPair, serial);
    // The same serial goes out twice, once in the head and once after it.
    WritePacketU32(buffer, serial);
}

void BuildUnicodePromptReplyPacket(uint8_t* buffer, uint32_t serial, uint32_t promptId, uint32_t type,
                                   const char language[4], const char16_t* text, size_t units)
{
    serialPacket(buffer, PKT_UnicodePrompt, serial);
    WritePacketU32(buffer, promptId);
    WritePacketU32(buffer, type);
    // The language goes out as 4 raw bytes and the units follow straight after it.
    WritePacketBytes(buffer, language, 4);
    // The units are written one at a time through the array writer. The caller's count alone
    // decides how many go out, so a terminator is sent only if it is counted.
    for (size_t i = 0; i < units; ++i) {
        const uint16_t unit = text[i];
        WritePacketU16Array(buffer, &unit, 1);
    }
}

void BuildMapBlockReportPacket(uint8_t* buffer, uint32_t block, uint16_t value, const uint8_t data[196])
{
    serialPacket(buffer, PKT_MapBlockReport, block);
    WritePacketU16(buffer, value);
    // All 196 bytes are copied, so `data` must hold at least that many.
    WritePacketBytes(buffer, data, 196);
}

void BuildGameLoginPacket(uint8_t* buffer, uint32_t relayKey, const char* account, const char* password)
{
    // The relay key fills the serial slot ahead of the two 30-byte fields.
    serialPacket(buffer, PKT_GameLogin, relayKey);
    WritePacketFixedText(buffer, account, 30);
    WritePacketFixedText(buffer, password, 30);
}
