/*
 * Builds a build's inputs from the application state and picks the wording of the build's own
 * messages.
 */
#include "data/BuildInputs.h"

#include "data/AppData.h"

BuildInputs BuildInputsOf(const CAppData& app) {
    // The MIME view holds pointers into app, so app must stay alive and unchanged while the build
    // runs.
    return BuildInputs{app.m_project, MimeTypesView{&app.m_mimeTypes, &app.m_mimeIndex},
                       LanguageTexts, app.m_bSilent, app.m_nLanguage};
}

std::string BuildMessageText(const BuildInputs& inputs, int number, const char* silentWording) {
    return inputs.silent ? std::string(silentWording) : inputs.texts[number];
}
