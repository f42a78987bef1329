#pragma once

#include "score/layout/PlayPosition.h"

#include <atomic>
#include <mutex>

// The view's play record. While playback runs the play thread alone writes
// it, holding FPlayLock for the whole of each tick. Other threads touch:
// - FPlaying: set by Play and cleared by Stop (window thread); read anywhere.
// - the position (FPlayPiece, FPlayEntry, FPlayTick): read by GetPlayTime,
//   GetPlayDuration and FollowPlayPosition, moved by SetPlayTime (window
//   thread, under the lock while playing);
// - FTickPeriod: set by Play, and by SetTempoScale under the lock;
// - FSounding: the record thread's list while it records (the two threads
//   never run together); SetPlayRecord reads it under the record lock;
// - FPlayChanged: set by Play and PlaybackStopped, cleared by
//   FollowPlayPosition under the lock.
struct TCvPlayState : TCvPlayPosition {
    std::atomic<bool> FPlaying{false};
    // Lives as long as the view, so that a reader that has just seen
    // FPlaying set can always take it.
    std::mutex FPlayLock;
    double FPlayDue = 0; // play thread only
    // The lit state of some item changed: the pages must be repainted.
    bool FPlayChanged = false;
};
