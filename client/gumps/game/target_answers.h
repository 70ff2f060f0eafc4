/** @file The answers to a target request: a clicked land tile, object or static, or the cancel. */
#pragma once

class CDrawItem;

/**
 * The target answer for a clicked land tile, object or static (nothing for null); the clicked
 * thing becomes the last target unless it is the player. Leaves target mode.
 */
void SendTargetResponse(const CDrawItem* clicked);
/** The cancel answer: type 0, the pending id, x = y = 0xFFFF; a pending name request is dropped too. */
void SendTargetCancel();
