/** @file The login packets applied: the login lists, the refusals and notices, the relay. */
#pragma once

#include "client/net/packets_login.h"

#include <string>
#include <vector>

struct HWProfile;

void ApplyServerList(const ServerListPacket& p);                         // 0xA8
void ApplyCharacterList(const CharacterListPacket& p);                   // 0xA9
void ApplyCharacterAndServerList(const CharacterAndServerListPacket& p); // 0x81
void ApplyCharacterListUpdate(const CharacterListUpdatePacket& p);       // 0x86
void ApplyLoginRejected(const LoginRejectedPacket& p);                   // 0x82
void ApplyCharacterError(const CharacterErrorPacket& p);                 // 0x85
void ApplyPopupMessage(const PopupMessagePacket& p);                     // 0x53
void ApplyRelay(const RelayPacket& p);                                   // 0x8C
void ApplyLoginComplete(const LoginCompletePacket& p);                   // 0x55
void ApplyMapReportRequest(const MapReportRequestPacket& p);             // 0xC6
void ApplyOpenWebPage(const OpenWebPagePacket& p);                       // 0xA5
void ApplyTipNotice(const TipNoticePacket& p);                           // 0xA6

/** The hardware survey records match: processor type, clocks within a quarter, memory, drive, bias and texts. */
bool HWProfilesMatch(const HWProfile& stored, const HWProfile& current);

/**
 * Breaks a tip text into lines of at most 214 pixels and 79 bytes in font 6 (a carriage return, a
 * line feed or the two together end a line); only the blanks the lines break at are dropped.
 */
std::vector<std::string> SplitTipLines(const std::string& text);

/** Installs the handlers of the login lists, the relay and the notices. */
void InstallLoginHandlers();
