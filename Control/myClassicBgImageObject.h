#pragma once
// A classic background offered by the classic background browser.

#include "Control/PathImageItem.h"

class myClassicBgImageObject : public PathImageItem {};
