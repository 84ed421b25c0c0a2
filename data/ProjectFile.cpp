// Reading and writing project files (.zelk): an INI file with one key per project setting.
#include <cerrno>
#include <utility>

#include "data/AppData.h"
#include "data/TagList.h"
#include "platform/IniFile.h"
#include "platform/Text.h"

namespace {

// A value is read through a buffer of 65,536 characters, so at most 65,535 are seen.
constexpr size_t kValueBufferChars = 65536;

// The first line of a project file that the program creates.
constexpr const char* kProjectCommentLine = "// Ovantu Tesvora";

std::string ValueOf(const CProjectSettings& p, const ProjectKey& k) {
    switch (k.kind) {
        case ProjectKeyKind::String:
            return p.*(k.field);
        case ProjectKeyKind::Includes:
            return EncodeStringList("INC", p.m_includes);
        case ProjectKeyKind::Excludes:
            return EncodeStringList("EXC", p.m_excludes);
        case ProjectKeyKind::Mode:
            return std::to_string(p.m_nMode);
    }
    return {};
}

}  // namespace

bool CAppData::SaveProject(FileError* error) {
    const std::string& path = m_project.m_strPath;

    int err = 0;
    std::optional<IniFile> file = IniFile::Load(path, &err);
    if (!file) {
        // Only a file that does not exist yet is created; a file that cannot be read is left
        // alone, since writing it anew would drop its foreign sections and keys.
        if (err != ENOENT) {
            if (error) *error = FileError{FileError::Step::Read, path, err};
            m_project.m_bSaved = false;
            return false;
        }
        file = IniFile(TextEncoding::Utf16Le);
        file->AppendLine(kProjectCommentLine);
    }
    for (const ProjectKey& k : kProjectKeys) file->Set(k.section, k.key, ValueOf(m_project, k));
    // The project counts as saved only when its file holds it.
    m_project.m_bSaved = file->Save(path, error);
    return m_project.m_bSaved;
}

void CAppData::LoadProject(std::string path, std::string name) {
    const std::optional<IniFile> file = IniFile::Load(path);
    LoadProject(std::move(path), std::move(name), file ? &*file : nullptr);
}

void CAppData::LoadProject(std::string path, std::string name, const IniFile* file) {
    ResetProject();
    m_project.m_strPath = path;
    m_project.m_strName = name;

    auto read = [&](const ProjectKey& k) -> std::string {
        if (!file) return {};
        std::optional<std::string> v =
            k.isPath ? file->GetBytes(k.section, k.key) : file->Get(k.section, k.key);
        if (!v) return {};
        std::string value = text::TruncateCodePoints(*v, kValueBufferChars - 1);
        return k.isPath ? value : text::Trim(value);
    };

    for (const ProjectKey& k : kProjectKeys) {
        switch (k.kind) {
            case ProjectKeyKind::String: {
                std::string value = read(k);
                if (!value.empty() || k.emptyRule == EmptyValueRule::Taken)
                    m_project.*(k.field) = value;
                break;
            }
            case ProjectKeyKind::Includes:
            case ProjectKeyKind::Excludes: {
                std::string value = read(k);
                bool inc = k.kind == ProjectKeyKind::Includes;
                if (!value.empty())
                    DecodeStringList(inc ? m_project.m_includes : m_project.m_excludes, value,
                                     inc ? "INC" : "EXC");
                break;
            }
            case ProjectKeyKind::Mode: {
                std::optional<std::string> v = file ? file->Get(k.section, k.key) : std::nullopt;
                int mode = v ? text::ParseLeadingInt(*v) : -1;
                if (mode != -1) m_project.m_nMode = mode;
                break;
            }
        }
    }
}
