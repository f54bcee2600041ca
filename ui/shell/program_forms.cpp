#include "ui/shell/program_forms.h"

namespace woc {

QStringList ProgramFormClasses()
{
    // By the folder that builds them; a page, frame or dialog that applies a stored layout is
    // named here (a test checks the registered ones and the demo's Forms.dat against the list).
    return {
        // The main window and its shell.
        QStringLiteral("TMainForm"), QStringLiteral("TFormInfoBox"), QStringLiteral("TDialogForm"),
        QStringLiteral("TProgressForm"), QStringLiteral("TUpsellingForm"), QStringLiteral("TAppTourForm"),
        QStringLiteral("TFrameBrowser"), QStringLiteral("THelpFrame"),
        // The pages and their dialogs.
        QStringLiteral("TImportXNFFileFrame"), QStringLiteral("TSettingsFrame"),
        QStringLiteral("TFrameInhouseProduction"), QStringLiteral("TSellingTermsFrame"), QStringLiteral("TCVCInfoFrame"),
        QStringLiteral("TFrameOrderMain"), QStringLiteral("TFrameLogin"), QStringLiteral("TForgotPwdFrame"),
        QStringLiteral("TFrameRegister"), QStringLiteral("TFrameStoreSearch"), QStringLiteral("TFrameOrderOverview"),
        QStringLiteral("TUploadFrame"), QStringLiteral("TFrameOrderConfirmation"), QStringLiteral("TFrameCDBurn"),
        QStringLiteral("TCDBackupFrame"), QStringLiteral("TFrameEditDeliveryInfo"), QStringLiteral("TEditUserDataFrame"),
        QStringLiteral("TFormBasedPaymentFrame"), QStringLiteral("TFormBasedPaymentDialog"),
        QStringLiteral("TOnlineUpdateDialog"), QStringLiteral("TFrameItemUpdate"), QStringLiteral("TImageImportFrame"),
        QStringLiteral("TFrameOrganizing"), QStringLiteral("TEditPictureDialog_3"), QStringLiteral("TImageDVDDialog"),
        QStringLiteral("TImageRotationDialog"), QStringLiteral("TRenameKeywordDialog"), QStringLiteral("TPricesFrame"),
        // The picture browser's frames.
        QStringLiteral("TFrameImageRotationControl"), QStringLiteral("TGroupHeaderFrame"), QStringLiteral("TSlideShowForm"),
        QStringLiteral("TSlideControlFrame"), QStringLiteral("TDragDropQueryForm"),
        // The product pages.
        QStringLiteral("TFrameSetupPrints"), QStringLiteral("TFrameItemPrints"), QStringLiteral("TPrintsOptionPanels"),
        QStringLiteral("TPrintsWizardDialog"), QStringLiteral("TCartDummyFrame"), QStringLiteral("TFramePhotoBook"),
        QStringLiteral("TFramePBPreview"), QStringLiteral("TDVDPreviewFrame"), QStringLiteral("TDVDContentFrame"),
        QStringLiteral("TDVDThemeEditorFrame"), QStringLiteral("TEditTextDialog"), QStringLiteral("TSubstituteFontDialog"),
        QStringLiteral("TPBAutoSaveDialog"), QStringLiteral("TPhotobookWizard3"), QStringLiteral("TPicPreview"),
        QStringLiteral("TDirectPrintDialog"),
        // The developer's run-time form designer.
        QStringLiteral("TCreateECCDialog"),
    };
}

} // namespace woc
