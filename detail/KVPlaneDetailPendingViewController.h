#pragma once

#include "detail/KVPlaneDetailBaseViewController.h"

// A tab whose screen is not part of this build yet: it says that its data is loading.
class KVPlaneDetailPendingViewController : public KVPlaneDetailBaseViewController
{
    Q_OBJECT

public:
    explicit KVPlaneDetailPendingViewController(QObject *parent = nullptr);
    void viewDidLoad() override;
};
