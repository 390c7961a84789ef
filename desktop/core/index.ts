// The desktop core: runs in the main window beside the App and answers the
// quick-search window and the browser extension.
export {};
