#include "index/Work.h"

#include "writer/OutputPage.h"

#include <iostream>

CWork::CWork(IBuildObserver* observer) : m_observer(observer) {}

CWork::~CWork() { JoinBuildThread(); }

void CWork::JoinBuildThread() {
    if (m_pThread && m_pThread->joinable()) m_pThread->join();
}

void CWork::ReportError(const std::string& message, const std::string& caption) {
    m_bFailed = true;
    if (m_observer)
        m_observer->ShowError(message, caption);
    else
        std::cerr << message << "\n";
    m_bCancel = true;
}
