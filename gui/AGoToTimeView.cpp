/*
 * Default go-to-time view: showing only shows, and the proposed range is ignored.
 */
#include "AGoToTimeView.h"

AGoToTimeView::AGoToTimeView(ViewType type, QWidget *parent) : AView(type, parent) {}

AGoToTimeView::~AGoToTimeView() = default;

void AGoToTimeView::showAndFocus()
{
    show();
}

void AGoToTimeView::proposeWithin(qint64, qint64) {}
