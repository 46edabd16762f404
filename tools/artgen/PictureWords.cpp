// Words printed on the language-variant pictures. Where a translation key says the same thing,
// the word is taken from the translation files; the texts here serve the words that have no key
// and stand in while a translation file lacks the key. The resources build also reads this file
// to subset the CJK and Korean fonts, so every character used here stays drawable.
#include "ArtContext.h"

namespace artgen
{
namespace
{
struct PictureWord
{
    const char* id;
    const char* translationKey;   // nullptr: no key in the translation files fits
    // en, cn, ft, fr, de, it, ko, es, th, ru
    const char* texts[10];
};

const PictureWord pictureWords[] = {
    { "OK", nullptr, { "OK", "确定", "確定", "OK", "OK", "OK", "확인", "Aceptar", "ตกลง", "ОК" } },
    { "Cancel", nullptr, { "Cancel", "取消", "取消", "Annuler", "Abbrechen", "Annulla", "취소", "Cancelar", "ยกเลิก", "Отмена" } },
    { "Apply", nullptr, { "Apply", "应用", "套用", "Appliquer", "Übernehmen", "Applica", "적용", "Aplicar", "นำไปใช้", "Применить" } },
    { "Default", nullptr, { "Default", "默认", "預設", "Défaut", "Standard", "Predefinito", "기본값", "Por defecto", "ค่าเริ่มต้น", "Сброс" } },
    { "Delete", nullptr, { "Delete", "删除", "刪除", "Supprimer", "Löschen", "Elimina", "삭제", "Eliminar", "ลบ", "Удалить" } },
    { "Export", "Export", { "Export", "导出", "匯出", "Exporter", "Exportieren", "Esporta", "내보내기", "Exportar", "ส่งออก", "Экспорт" } },
    { "Import", "Import", { "Import", "导入", "匯入", "Importer", "Importieren", "Importa", "가져오기", "Importar", "นำเข้า", "Импорт" } },
    { "List", nullptr, { "List", "列表", "列表", "Liste", "Liste", "Elenco", "목록", "Lista", "รายการ", "Список" } },
    { "PasteTo", nullptr, { "Paste To", "粘贴到", "貼上至", "Coller vers", "Einfügen in", "Incolla su", "붙여넣기", "Pegar en", "วางไปที่", "Вставить в" } },
    { "Tap", nullptr, { "TAP", "拍速", "拍速", "TAP", "TAP", "TAP", "탭", "TAP", "แตะ", "ТАП" } },
    { "Mono", nullptr, { "Mono", "单声道", "單聲道", "Mono", "Mono", "Mono", "모노", "Mono", "โมโน", "Моно" } },
    { "Stereo", nullptr, { "Stereo", "立体声", "立體聲", "Stéréo", "Stereo", "Stereo", "스테레오", "Estéreo", "สเตอริโอ", "Стерео" } },
    { "NormalRecord", nullptr, { "Normal Record", "普通录音", "一般錄音", "Enreg. normal", "Normale Aufnahme", "Registraz. normale", "일반 녹음", "Grabación normal", "บันทึกปกติ", "Обычная запись" } },
    { "AutoRecord", "Auto Record", { "Auto Record", "自动录音", "自動錄音", "Enreg. auto", "Auto-Aufnahme", "Registraz. auto", "자동 녹음", "Grabación auto", "บันทึกอัตโนมัติ", "Автозапись" } },
    { "Pre", nullptr, { "PRE", "前置", "前置", "PRÉ", "PRE", "PRE", "프리", "PRE", "ก่อน", "ПРЕ" } },
    { "Post", nullptr, { "POST", "后置", "後置", "POST", "POST", "POST", "포스트", "POST", "หลัง", "ПОСТ" } },
    { "ID", nullptr, { "ID", "序号", "序號", "N°", "Nr.", "N.", "번호", "N.º", "ลำดับ", "№" } },
    { "Function", nullptr, { "FUNCTION", "功能", "功能", "FONCTION", "FUNKTION", "FUNZIONE", "기능", "FUNCIÓN", "ฟังก์ชัน", "ФУНКЦИЯ" } },
    { "Name", nullptr, { "NAME", "名称", "名稱", "NOM", "NAME", "NOME", "이름", "NOMBRE", "ชื่อ", "НАЗВАНИЕ" } },
    { "DefaultCC", nullptr, { "DEFAULT CC", "默认 CC", "預設 CC", "CC PAR DÉF.", "STANDARD-CC", "CC PREDEF.", "기본 CC", "CC PREDET.", "CC เริ่มต้น", "CC ПО УМОЛЧ." } },
    { "MidiCC", nullptr, { "MIDI CC", "MIDI CC", "MIDI CC", "MIDI CC", "MIDI-CC", "MIDI CC", "MIDI CC", "MIDI CC", "MIDI CC", "MIDI CC" } },
    { "Range", nullptr, { "RANGE", "范围", "範圍", "PLAGE", "BEREICH", "INTERVALLO", "범위", "RANGO", "ช่วง", "ДИАПАЗОН" } },
    { "Guitar", nullptr, { "Guitar", "吉他", "吉他", "Guitare", "Gitarre", "Chitarra", "기타", "Guitarra", "กีตาร์", "Гитара" } },
    { "Effects", nullptr, { "Effects", "效果链", "效果鏈", "Effets", "Effekte", "Effetti", "이펙트", "Efectos", "เอฟเฟกต์", "Эффекты" } },
    { "Output", "Output", { "Output", "输出", "輸出", "Sortie", "Ausgang", "Uscita", "출력", "Salida", "เอาต์พุต", "Выход" } },
    { "Normal", "Normal", { "Normal", "常规", "一般", "Normal", "Normal", "Normale", "일반", "Normal", "ปกติ", "Обычный" } },
    { "Reamp", "Reamp", { "Reamp", "重新放大", "重新放大", "Réampli", "Reamping", "Reamp", "리앰프", "Reamp", "รีแอมป์", "Реампинг" } },
    { "DryOut", "Dry Out", { "Dry Out", "干声输出", "乾聲輸出", "Sortie sèche", "Dry-Ausgang", "Uscita dry", "드라이 출력", "Salida seca", "เอาต์พุตเสียงแห้ง", "Сухой выход" } },
};
} // namespace

juce::String ArtContext::word (const Language& language, const juce::String& id) const
{
    for (auto& w : pictureWords)
    {
        if (id != w.id)
            continue;
        if (w.translationKey != nullptr)
            if (auto t = translation (language.type, w.translationKey); t.isNotEmpty())
                return t;
        const auto& langs = pictureLanguages();
        for (size_t i = 0; i < langs.size(); ++i)
            if (langs[i].type == language.type)
                return juce::String::fromUTF8 (w.texts[i]);
        return juce::String::fromUTF8 (w.texts[0]);
    }
    jassertfalse;   // a picture asked for a word the table lacks
    return id;
}
} // namespace artgen
