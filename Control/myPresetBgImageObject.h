#pragma once
// A preset background offered by the preset-background browser.

#include "Control/PathImageItem.h"

class myPresetBgImageObject : public PathImageItem {};
