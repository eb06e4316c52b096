#pragma once
// The application delegate: carries the store-page action.

class UntitledAppDelegate {
public:
    // The product's page in the application store, in the default browser.
    void review_app();

    static const char* const kStoreAddress;
};
