#pragma once
// Every window-message number the program uses, each once. The numbers are the program's own
// (stored forms and the lab's tools know them); do not renumber. Senders and receivers use these
// names. Registered messages (RegisterWOCMessage) get their numbers at run time and are not here.

namespace woc {

constexpr int kPageRefreshMessage = 1125;        // sent to a page: it is shown or must refresh (wParam: 1 cart emptied, 2 cart replaced or reloaded, 3 after an update; the cart sends it to the main window, an update to the price-list window)
constexpr int kCanLeavePageMessage = 1126;       // sent to the current page: may it be left? (wParam: the reason; non-zero refuses)
constexpr int kPhotoBookSavedMessage = 1128;     // sent to the photo book page: the edited book was saved into its cart item (wParam: the marker kPhotoBookSavedMarker)
constexpr int kPhotoBookSavedMarker = 7845;      // the wParam of kPhotoBookSavedMessage
constexpr int kCloseDialogMessage = 1129;        // posted to the edit or rotation dialog: its work is done, close
constexpr int kLeavePageMessage = 1130;          // sent to the current page when another page replaces it
constexpr int kOrderNotRetriedMessage = 1133;    // posted to the main window: a communication error of an order was not retried; wParam 1 locks the navigation bar, 0 unlocks it
constexpr int kNavigationLockMessage = kOrderNotRetriedMessage; // the main window's name for it
constexpr int kOrderPageStepMessage = 1138;      // posted to an order page or the main window: the order exchange it waited for succeeded
constexpr int kOrderDataStepMessage = 1139;      // posted to the main window: the order data exchange succeeded
constexpr int kRunCommandLineMessage = 1140;     // posted to the main window: run the command line's switches and files as actions
constexpr int kSettingsChangedMessage = 1142;    // sent to the main window: settings changed, a price update starts
constexpr int kDialogShownMessage = 1173;        // posted to the frame a dialog window holds: the window is shown
constexpr int kQuantityLimitMessage = 1146;     // sent to the main window: an order quantity limit was hit (no answer expected)
constexpr int kPictureImportMessage = 1165;      // posted to the current page: pictures were handed over by another program
constexpr int kAppMustCloseMessage = 1148;       // sent to the main window: the program must end (a warning, then it closes)
constexpr int kButtonPanelSlidMessage = 1166;    // posted to the current page: the navigation bar finished sliding in or out
constexpr int kFocusMainWindowMessage = 1169;    // posted to the main window by the photo book editor: take the focus back
constexpr int kCartDeletingMessage = 1163;      // sent to the current page: the cart is about to be deleted
constexpr int kCartDeletedMessage = 1164;       // sent to the current page: deleting the cart has ended (also after a failure)
constexpr int kGoToCartQueryMessage = 1147;      // sent to the current page before the cart page is shown (answer 1 stops the move)
constexpr int kStoresFoundMessage = 1150;        // posted to the current page: the store search has answered
constexpr int kItemFrameAddFormatMessage = 1153;  // sent to the prints box by a print row before it adds a format (wParam: the row's Tag); the box ignores it
constexpr int kPageShownMessage = 1161;          // posted to a page after it is shown
constexpr int kPageCreatedMessage = 1162;        // sent to a page once after it is created and laid out
constexpr int kReturnToStartPageMessage = 1167;  // posted to the edit dialog: go back to its start page
constexpr int kAddPictureFilesMessage = 1168;     // sent to the prints page: add these pictures (wParam: QString*, lines joined by CR LF)
constexpr int kViewGroupingChangedMessage = 1170; // posted to every top-level window: the grouping of the picture views changed
constexpr int kPictureSourceChangedMessage = 1171; // posted to every top-level window: the external picture list changed
constexpr int kReloadNavigationMessage = 1176;   // posted to the main window: reload the navigation page and the HTML view
constexpr int kCloseAfterPriceUpdateMessage = 1172; // posted to the main window: the price update run is done, close
constexpr int kDesignerOutOfBoundsMessage = 1177;  // posted by the designer to itself: the owner answered the elements-outside question (wParam 1 delete them, 0 put them back)
constexpr int kDesignerOtherPrintAreaMessage = 1178; // posted by the designer to itself: ask whether an element of another print area is selected alone
constexpr int kDragSourceNotifyMessage = 1179;  // sent to the control a photo drag out of a designer page started from, once, when the drag first reaches a place that takes it
constexpr int kDragKeyMessage = 1180;           // sent to a designer area during a photo drag: a key or the right button (wParam: key code 17, 27, 32, 38 or 40; lParam: TPhotoFileList* of the dragged photos)
constexpr int kUpdateSelectionMessage = 1183;    // sent to the main window: let the user choose update packages (lParam: TUpdateGroupList*)
constexpr int kUpdateNoticeMessage = 1186;       // sent to the main window: an update notice (wParam 2 no rights, 3 failed with lParam QString* text)
constexpr int kPhotoFileChangedMessage = 1182;   // sent to the current page frame: a batch rewrote a photo file
constexpr int kPaymentPageMessage = 1185;       // posted to the main window: wParam 1 shows the payment page at the address it carries (TPaymentPageMessage), 0 closes it
constexpr int kServerNoticeMessage = 1190;      // sent to the main window: show a server's notice with an OK button (wParam: address of its byte text)
constexpr int kEditedProductRemovedMessage = 1191; // posted to the product page: the edited product left the catalogue, the editor closes
constexpr int kProductPageQueryMessage = 1192;   // sent to the main window: is the photo book or prints set-up page shown? (answer 1)
constexpr int kFileUsageUpdateMessage = 1215;    // sent to a photo owner: report your files (wParam: the registry)
constexpr int kUploadProgressMessage = 1224;     // posted to the main window: upload progress (wParam: 2 start, 0 update, 1 end)
constexpr int kAppProgressMessage = 1225;        // posted to the main window: progress (wParam: float bits, lParam: kind)
constexpr int kOrderCancelledMessage = 1226;     // posted to the main window: the order operations were cancelled
constexpr int kControlMoveMessage = 1325;        // self-posted slide step (wParam: time of the previous step, lParam: pixels moved); posted to an image grid by the photo book editor: deselect after a drop
constexpr int kAppMessageDlgMessage = 1398;      // sent to the application message window: show an error dialog
constexpr int kImageSourceChangedMessage = 2025; // posted to an image source's window: its folder changed, rescan
constexpr int kPreloadQueryMessage = 9260;       // sent to a preload requester: still wanted? (answer 1 = yes)
constexpr int kPreloadReadyMessage = 9261;       // posted to a preload requester: the bitmap is in the cache
constexpr int kDesignChangedMessage = 45256;     // sent to every widget after the design was reloaded
constexpr int kButtonClickMessage = 1123;        // posted to a skinned button: run its click (after the release that ends a press, or a toggle)
constexpr int kButtonPressedMessage = 45080;     // sent to the skinned buttons of a parent: a button of tab group wParam (lParam: the button) went down
constexpr int kButtonPaintedMessage = 45257;     // posted to the top-level window: a skinned button whose style asks for it has painted
constexpr int kSliderThumbMovedMessage = 45258;  // posted to a slider by its dragged thumb: wParam is the dragged position

// The prints set-up page and its rows.
constexpr int kRemovePrintMessage = 1124;        // posted to the prints page: remove a print (wParam: a control of its row or 0, lParam: the print cart item)
constexpr int kRefillPrintsMessage = 1132;       // posted to the prints page: refill the prints box from the cart (wParam 3: quietly)
constexpr int kRefreshPrintRowsMessage = 1135;   // posted to the prints page: refresh every print row (lParam 1: redraw the pictures too)
constexpr int kSaveCartMessage = 1136;           // posted to the prints page: save the cart
constexpr int kPrintRowRefreshMessage = 1149;    // posted to a print row: refill (wParam what, lParam how: -1 fields, -2 picture too)
constexpr int kAddFormatMessage = 1152;          // sent to the prints page: one more print of the picture after the print (wParam: QString* file, lParam: print cart item); answers 1
constexpr int kRereadFolderMessage = 1154;       // posted to the prints page: read the folder view again as after a tree change
constexpr int kPrintChangedMessage = 1156;       // posted to the prints page: a print changed (wParam: its product or 0)
constexpr int kSlidePreparedMessage = 1155;      // posted by the slide show to itself: a slide was prepared (wParam: its index)
constexpr int kSlideFadeStepMessage = 1157;      // posted by the slide show to itself: next fade step (wParam: the fade it belongs to)
constexpr int kSlideFadeDoneMessage = 1158;      // posted by the slide show to itself: fade finished, show the slide (wParam: the fade it belongs to)
constexpr int kPictureEditedMessage = 1181;      // posted to the prints page: a print's picture was edited (wParam: the print cart item)
constexpr int kPaperTypeCheckMessage = 1184;     // posted to the prints page: a print's format or quantity changed (wParam: the product)

// Registered messages: their numbers come at run time from these names (RegisterWOCMessage).
inline constexpr char kCmdLineTransferMessageName[] = "Quelmo_CmdLineTransferMessage"; // asked of a running instance's main window; it answers 1
inline constexpr char kCopyDataMessageName[] = "WM_COPYDATA";                 // lParam: a TCopyDataStruct with a second start's command line
inline constexpr char kQueryCancelAutoPlayMessageName[] = "QueryCancelAutoPlay"; // the other programs' "do not auto-play" request

// Receiver names of the message layer.
inline constexpr char kMainWindowReceiverName[] = "MainWindow";

} // namespace woc
