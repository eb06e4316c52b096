#include "Control/UntitledAppDelegate.h"

#include "platform/appkit/Workspace.h"

const char* const UntitledAppDelegate::kStoreAddress = "https://drawlight.example.org/store";

void UntitledAppDelegate::review_app() {
    openURL(kStoreAddress);
}
