/** @file The answers to a target request: a clicked land tile, object or static, or the cancel. */
#pragma once

class CDrawItem;

/**
 * The target answer for a clicked land tile, object or static (nothing for null); the clicked
 * thing becomes the last target unless it is the player. Leaves target mode.
 */
void SendTargetResponse(const CDrawItem* clicked);
/**
 * The target answer with the stored last target as it was stored (an object by serial at its
 * last place, a land cell, or a static tile with its graphic); false, and nothing sent, when
 * there is none. Leaves target mode.
 */
bool SendStoredTargetResponse();
/** The cancel answer: type 0, the pending id, x = y = 0xFFFF; a pending name request is dropped too. */
void SendTargetCancel();
/** The cancel answer to the server's request alone: a targeted command of the player's own keeps waiting. */
void SendTargetRequestCancel();

/**
 * A command for the shard that may wait for a target (a scroll used, a game-master menu): type 0
 * goes at once, type 1 waits for a location and type 2 for an object, then goes as 0x12 with the
 * name (command type 39) or, when the value is not 0, the value (47) followed by the target's
 * cell or serial. Either way target mode ends and a placement preview goes.
 */
void BeginTargetedCommand(const char* name, int type, int value);
/** Runs the waiting targeted command on what was picked (null: nothing); false when none waits. */
bool RunTargetedCommand(const CDrawItem* picked);
/**
 * The waiting targeted command goes, sending nothing, with its cursor: it was begun in the world
 * left for another shard's, whose picks must never answer it (nor its next target request).
 */
void DropTargetedCommand();
