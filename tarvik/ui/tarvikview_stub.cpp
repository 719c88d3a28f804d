// Stand-in for the chart while the frame is built and tested on its own: the
// view's interface with nothing behind it. The real view replaces this file.
#include "tarvikview.h"

CTarvikView::CTarvikView(const CTarvikDoc&, GraphState&, const ProgramState&, QWidget* parent)
    : QAbstractScrollArea(parent) {}
CTarvikView::~CTarvikView() = default;
void CTarvikView::OnSampleStored(int) {}
void CTarvikView::Relayout() {}
void CTarvikView::OnStoreReset() {}
void CTarvikView::OnFileOpened() {}
void CTarvikView::Stretch() {}
void CTarvikView::Compress() {}
void CTarvikView::ToggleAutoScroll() {}
void CTarvikView::ShowTemperatures() {}
void CTarvikView::ShowHumidities() {}
void CTarvikView::Print() {}
void CTarvikView::PrintPreview() {}
