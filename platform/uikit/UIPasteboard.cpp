/*
 * Holds the one shared pasteboard, built on first use.
 */
#include "uikit/UIPasteboard.h"

UIPasteboard& UIPasteboard::generalPasteboard() {
    static UIPasteboard board;
    return board;
}
