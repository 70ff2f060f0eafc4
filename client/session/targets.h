/** @file Target requests, placement previews, pickers, prompts, text queries, name answers and walk-to requests applied to the game state and the windows. */
#pragma once

#include "client/net/packets_targets.h"

/** Puts the handlers of these packets into the dispatch table. */
void InstallTargetHandlers();

/** The cursor turns into a target cursor that answers clicks; the flag is kept for the answer. */
void ApplyTargetRequest(const TargetRequestPacket& p);
/** A target cursor with the multi shown where it would stand. */
void ApplyMultiPlacement(const MultiPlacementPacket& p);
/** A target cursor with the listed objects shown where they would stand. */
void ApplyTargetWithPreview(const TargetWithPreviewPacket& p);
/** The picker windows are not built: nothing happens yet. */
void ApplyPickerMenu(const PickerMenuPacket& p);
/** Keeps an open hue picker of the item on screen, or opens one. */
void ApplyHuePicker(const HuePickerPacket& p);
/** The next line typed answers the prompt. */
void ApplyPrompt(const PromptPacket& p);
/** The query window is not built: nothing happens yet. */
void ApplyStringQuery(const StringQueryPacket& p);
/** The field that asked for a mobile's name takes it; an answer nobody asked for is dropped. */
void ApplyMobileName(const MobileNamePacket& p);
/** The player walks a found path to the location. */
void ApplyWalkToLocation(const WalkToLocationPacket& p);
