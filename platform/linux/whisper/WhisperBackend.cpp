#include "platform/linux/whisper/WhisperBackend.h"

#include "ggml-backend.h"
#include "whisper.h"

#include <QFileInfo>

#include <dlfcn.h>

#include <mutex>

namespace {

// The modules lie beside libggml itself, in the build tree as in an installed version folder:
// ggml's own search looks beside the executable and in the working folder, which is neither.
void loadCpuBackend()
{
#ifdef QUILLMAR_GGML_BACKEND_DL
    static std::once_flag once;
    std::call_once(once, [] {
        Dl_info library{};
        if (dladdr(reinterpret_cast<void *>(&ggml_backend_load_all_from_path), &library) == 0 || !library.dli_fname)
            return;
        const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(library.dli_fname)).absolutePath());
        ggml_backend_load_all_from_path(folder.constData());
    });
#endif
}

} // namespace

namespace WhisperBackend {

void applyContextParams(whisper_context_params &params)
{
    loadCpuBackend();
    params.use_gpu = false;
    params.flash_attn = true;
}

QString cpuDescription()
{
    loadCpuBackend();
    ggml_backend_dev_t device = ggml_backend_dev_by_type(GGML_BACKEND_DEVICE_TYPE_CPU);
    if (!device)
        return {};
    QString description = QString::fromUtf8(ggml_backend_dev_description(device));
    ggml_backend_reg_t registry = ggml_backend_dev_backend_reg(device);
    const auto features = registry ? reinterpret_cast<ggml_backend_get_features_t>(
                                         ggml_backend_reg_get_proc_address(registry, "ggml_backend_get_features"))
                                   : nullptr;
    if (features) {
        QStringList names;
        for (const ggml_backend_feature *feature = features(registry); feature && feature->name; ++feature)
            names << QString::fromUtf8(feature->name);
        description += QStringLiteral(" (") + names.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return description;
}

} // namespace WhisperBackend
