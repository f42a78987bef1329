#pragma once

// Keeps large freed blocks in the process's heap, so that the next ones reuse
// pages already mapped: Qt's PDF writer takes two 10 MB buffers for every
// page it writes, and a large score's items come and go by the megabyte. Call
// it first thing in main.
void ConfigureProcessHeap();
