/** @file Entering the world and the world's objects from the server, applied to the world, the view and the windows. */
#pragma once

#include "client/net/packets_world.h"

void ApplyLoginConfirm(const LoginConfirmPacket& p);
void ApplyPlayerUpdate(const PlayerUpdatePacket& p);
void ApplyMoveReject(const MoveRejectPacket& p);
void ApplyMoveAck(const MoveAckPacket& p);
void ApplyMovePlayer(const MovePlayerPacket& p);
void ApplyGlobalLight(const GlobalLightPacket& p);
void ApplyId76(const Id76Packet& p);
void ApplySeason(const SeasonPacket& p);
void ApplyFeatureFlags(const FeatureFlagsPacket& p);
void ApplyPointerArrow(const PointerArrowPacket& p);
void ApplyClientVersionRequest(const ClientVersionRequestPacket& p);
void ApplyVersionQuery(const VersionQueryPacket& p);
void ApplySharedReferenceClear(const SharedReferenceClearPacket& p);

void ApplyObjectInfo(const ObjectInfoPacket& p);
void ApplyDeleteObject(const DeleteObjectPacket& p);
void ApplyOpenContainer(const OpenContainerPacket& p);
void ApplyContainerItem(const ContainerItemPacket& p);
void ApplyContainerContents(const ContainerContentsPacket& p);
void ApplyPickUpRejected(const PickUpRejectedPacket& p);
void ApplyGroup(const GroupPacket& p);
void ApplyMobileMoving(const MobileMovingPacket& p);
void ApplyMobileIncoming(const MobileIncomingPacket& p);
void ApplyCorpseEquipment(const CorpseEquipmentPacket& p);
void ApplyMapDetails(const MapDetailsPacket& p);
void ApplyHelpText(const HelpTextPacket& p);
void ApplyIdC4(const IdC4Packet& p);

/**
 * Installs the handlers of entering the world and of the world's objects, the ids read and
 * ignored beside them, and the world's walk and request services over the main connection.
 */
void InstallWorldObjectHandlers();
