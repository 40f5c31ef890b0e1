/*
 * Shows a loading placeholder for a tab: a white spinner above a bold white "Loading..." label,
 * centred on the tab's background.
 */
#include "detail/KVPlaneDetailPendingViewController.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"

#include <QVBoxLayout>
#include <QWidget>

KVPlaneDetailPendingViewController::KVPlaneDetailPendingViewController(QObject *parent)
    : KVPlaneDetailBaseViewController(parent)
{
}

void KVPlaneDetailPendingViewController::viewDidLoad()
{
    KVPlaneDetailBaseViewController::viewDidLoad();
    auto *layout = new QVBoxLayout(view());
    // Stretches above and below keep the spinner and label together in the vertical middle of the
    // view, whatever its height.
    layout->addStretch();
    auto *spinner = new platform::ActivityIndicatorView;
    spinner->setColor(Qt::white);
    // The spinner animates from load onward; nothing here stops it.
    spinner->startAnimating();
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    auto *label = new platform::Label;
    label->setText(platform::localized(QStringLiteral("Loading...")));
    label->setTextColor(Qt::white);
    label->setTextAlignment(Qt::AlignCenter);
    label->setFont(platform::Fonts::boldSystemFont(15));
    label->setMinimumHeight(24);
    layout->addWidget(label);
    layout->addStretch();
}
