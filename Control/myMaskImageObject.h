#pragma once
// A texture offered by the mask browser.

#include "Control/PathImageItem.h"

class myMaskImageObject : public PathImageItem {};
