// Placeholder until the page writer is merged: a build writes no page.
#include "index/Work.h"

void CWork::WriteSinglePageIndex() {}
void CWork::WriteMultiPageIndex() {}
