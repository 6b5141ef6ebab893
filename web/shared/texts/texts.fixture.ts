// Wordings that must not drift (error, device, cloud and notification messages), as a Markdown
// table with the texts exactly as agreed: quotes, dashes, apostrophes and "ё" as they stand.
// The integrity test reads it cell by cell and compares it with the texts table.
import type { Language } from "./language";
import type { LanguageTexts } from "./languageTexts";
import { texts as en } from "./en/index";
import { texts as ru } from "./ru/index";
import { texts as uz } from "./uz/index";

export const FIXED_ROWS = String.raw`
| cloud.credentialMissing | "Qorvex pairing credential topilmadi." | "The Qorvex pairing credential was not found." | "Учётные данные сопряжения Qorvex не найдены." |
| cloud.hardwareProof | "Qurilma xavfsiz pairing protokolini qo'llamaydi. Firmware yangilanishi kerak." | "The device does not support secure pairing. A firmware update is needed." | "Устройство не поддерживает безопасное сопряжение. Нужно обновить прошивку." |
| cloud.invalidResponse | "Qorvex Cloud noto'g'ri javob qaytardi." | "Qorvex Cloud returned an invalid response." | "Qorvex Cloud вернул неверный ответ." |
| cloud.previewPractice | "Mashq qurilmasi Qorvex Cloud'ga bog'lanmaydi. Haqiqiy Qorvex'ni USB orqali ulang yoki «Keyinroq ulayman»ni tanlang." | "The practice device cannot be paired with Qorvex Cloud. Connect your Qorvex over USB, or choose Connect later." | "Тренировочное устройство нельзя привязать к Qorvex Cloud. Подключите Qorvex по USB или выберите «Подключу позже»." |
| cloud.rejected | "Qorvex Cloud so'rovni rad etdi." | "Qorvex Cloud rejected the request." | "Qorvex Cloud отклонил запрос." |
| cloud.unavailable | "Qorvex Cloud bilan bog'lanib bo'lmadi." | "Could not reach Qorvex Cloud." | "Не удалось связаться с Qorvex Cloud." |
| device.error.subtitle | "USB ulanishini tekshiring va qayta urinib ko'ring." | "Check the USB connection and try again." | "Проверьте USB-соединение и повторите попытку." |
| firmware.failure.connection.title | "Qorvex bilan aloqa uzildi" | "Connection to Qorvex was lost" | "Связь с Qorvex прервана" |
| firmware.failure.connection.message | "USB kabelni tekshiring va Qorvex'ni ulangan holda qoldiring." | "Check the USB cable and keep Qorvex connected." | "Проверьте USB-кабель и оставьте Qorvex подключенным." |
| firmware.failure.focus.title | "Fokus davom etmoqda" | "Focus is active" | "Фокус активен" |
| firmware.failure.focus.message | "Yangilashdan oldin fokus sessiyasini yakunlang." | "Finish your focus session before updating." | "Завершите сеанс фокуса перед обновлением." |
| firmware.failure.generic.title | "Yangilanish yakunlanmadi" | "The update couldn't finish" | "Обновление не завершилось" |
| firmware.failure.generic.message | "Qorvexni ulangan holda qoldiring. Davom etishdan oldin ulanishni tekshiramiz." | "Keep Qorvex connected. We'll check the connection before continuing." | "Оставьте Qorvex подключённым. Перед продолжением проверим соединение." |
| firmware.failure.install.title | "Yangilanishni o'rnatib bo'lmadi" | "Firmware could not be installed" | "Не удалось установить прошивку" |
| firmware.failure.install.message | "Qorvexni ulangan holda qoldiring. Davom etishdan oldin ulanishni tekshiramiz." | "Keep Qorvex connected. We'll check the connection before continuing." | "Оставьте Qorvex подключённым. Перед продолжением проверим соединение." |
| firmware.failure.network.title | "Internet uzildi" | "Internet connection lost" | "Интернет-соединение прервано" |
| firmware.failure.network.message | "Internet aloqasini tekshiring va yangilanishni qayta tekshiring." | "Check your connection and check for updates again." | "Проверьте интернет и снова выполните проверку обновлений." |
| firmware.failure.unsupported.title | "Yangilanish mos emas" | "Update not compatible" | "Обновление несовместимо" |
| firmware.failure.unsupported.message | "Bu yangilanish qurilma yoki Desktop app versiyangizga mos emas." | "This update does not match your device or Desktop app version." | "Обновление не подходит для устройства или версии Desktop app." |
| firmware.failure.verification.title | "Yangilanish tekshiruvdan o'tmadi" | "The update couldn't be verified" | "Не удалось проверить обновление" |
| firmware.failure.verification.message | "Paket xavfsizlik tekshiruvidan o'tmadi va o'rnatilmadi." | "The package did not pass security checks and was not installed." | "Пакет не прошел проверку безопасности и не был установлен." |
| firmware.interrupted.title | "Yangilanish to‘xtatildi" | "Update interrupted" | "Обновление прервано" |
| firmware.interrupted.message | "Jarayon yakunlanmadi. Tayyor bo‘lganingizda qayta urinishingiz mumkin." | "The update did not finish. Try again when you’re ready." | "Обновление не завершилось. Попробуйте снова, когда будете готовы." |
| firmware.interrupted.paused | "Yangilanish vaqtincha to‘xtatilgan. Hozirgi versiyangizdan foydalanishda davom eting." | "This update is paused. You can keep using your current version." | "Обновление приостановлено. Продолжайте пользоваться текущей версией." |
| firmware.interrupted.pending | "Qorvex va yangilanish holati tasdiqlanishi kerak. Yangilanish avtomatik boshlanmaydi." | "Your Qorvex and update status need confirmation. The update will not restart automatically." | "Нужно подтвердить состояние Qorvex и обновления. Автоматического повтора не будет." |
| firmware.network.subtitle | "Qorvex Cloud bilan aloqa yo'q." | "Qorvex Cloud is unavailable." | "Нет связи с Qorvex Cloud." |
| firmware.rollback.title | "Qorvex xavfsiz versiyaga qaytdi" | "Qorvex returned to a safe version" | "Qorvex вернулся к стабильной версии" |
| firmware.rollback.message | "Yangilanish to'liq yakunlanmadi. Qorvex ishlashda davom etishi uchun oldingi barqaror versiya tiklandi." | "The update couldn't finish. The previous stable version was restored so you can keep using Qorvex." | "Обновление не завершилось. Предыдущая стабильная версия восстановлена, и Qorvex продолжает работать." |
| firmware.unsupported.subtitle | "Bu yangilanish Qorvexingizga mos emas." | "This update isn't compatible with your Qorvex." | "Это обновление не подходит вашему Qorvex." |
| guard.deviceUnavailable | "Qurilma ulanmagan yoki band" | "Device disconnected or busy" | "Устройство не подключено или занято" |
| habit.sleepInvalid | "Uxlash va uyg'onish vaqtini turlicha belgilang." | "Choose different sleep and wake times." | "Время сна и подъёма должно отличаться." |
| habits.offline | "Qorvex ulanmagan. Eslatmalar Windows bildirishnomasi orqali keladi." | "Qorvex is disconnected. Reminders arrive as Windows notifications." | "Qorvex не подключён. Напоминания придут уведомлениями Windows." |
| habits.permission | "Windows bildirishnomalari Qorvex uchun o'chirilgan. Qurilmasiz eslatmalar uchun ularni yoqing." | "Windows notifications are turned off for Qorvex. Turn them on for reminders without the device." | "Уведомления Windows для Qorvex выключены. Включите их для напоминаний без устройства." |
| habits.retry | "Yuborilmadi. Qayta uriniladi." | "Not sent. Will retry." | "Не отправлено. Повторим попытку." |
| habits.sleepFailed | "Jadval saqlandi. Qorvex ulanganda qayta yuboriladi." | "Saved. Will sync when Qorvex reconnects." | "Сохранено. Отправим при подключении Qorvex." |
| habits.sleepInvalid | "Uxlash va uyg'onish vaqti bir xil bo'lmasin." | "Bedtime and wake-up time must differ." | "Время сна и пробуждения должно отличаться." |
| hub.errorTitle | "Qorvex bilan aloqa o'rnatilmadi" | "Couldn't connect to Qorvex" | "Не удалось подключить Qorvex" |
| hub.errorMessage | "USB-C kabelini tekshiring va qayta urinib ko'ring." | "Check the USB-C cable and try again." | "Проверьте кабель USB-C и повторите попытку." |
| hub.focusBusy | "Avval faol fokus sessiyasini yakunlang." | "Finish the active focus session first." | "Сначала завершите активный сеанс фокуса." |
| hub.portBusy | "Port boshqa dastur tomonidan band. Arduino IDE, serial monitor yoki brauzerda ochiq Qorvex sahifasini yoping: Qorvex o'zi qayta ulanadi." | "The port is in use by another app. Close Arduino IDE, any serial monitor or a Qorvex page open in a browser; Qorvex reconnects by itself." | "Порт занят другим приложением. Закройте Arduino IDE, монитор порта или открытую в браузере страницу Qorvex — Qorvex переподключится сам." |
| hub.rebootFailed | "Reboot tasdiqlanmadi. Qurilma band yoki ulanish uzilgan." | "Reboot was not confirmed. The device is busy or disconnected." | "Перезагрузка не подтверждена. Устройство занято или отключено." |
| hub.rebootPending | "Reboot qabul qilindi. Qurilma hali qayta ulanmagan." | "Reboot accepted. The device has not reconnected yet." | "Перезагрузка принята. Устройство ещё не подключилось." |
| hub.rebootUnavailable | "Qurilma xavfsiz qayta ishga tushirishga hali tayyor emas." | "The device is not yet ready for a safe restart." | "Устройство пока не готово к безопасной перезагрузке." |
| hub.rebootUnsupported | "Ulangan firmware masofaviy rebootni qo'llamaydi." | "The connected firmware does not support remote reboot." | "Подключённая прошивка не поддерживает удалённую перезагрузку." |
| hub.testFailed | "USB javobi olinmadi. Kabel va qurilmani tekshiring." | "No USB response. Check the cable and device." | "Нет ответа USB. Проверьте кабель и устройство." |
| notes.msg.cacheFailed | "Qaydlarni Qorvexga uzatib bo'lmadi. Qayta ulanishda yana tekshiriladi." | "Notes could not be sent to Qorvex. We will retry on reconnect." | "Не удалось передать заметки. Повторим при подключении." |
| notes.msg.cacheRetry | "Qaydlar hali Qorvexga uzatilmadi. Qurilma bo'shagach qayta tekshiriladi." | "Notes are not on Qorvex yet. We will retry when the device is free." | "Заметки ещё не переданы. Повторим, когда устройство освободится." |
| notes.msg.clearFailed | "Display tozalanmadi: %@" | "The display was not cleared: %@" | "Дисплей не очищен: %@" |
| notes.msg.deleted | "Note o'chirildi." | "Note deleted." | "Заметка удалена." |
| notes.msg.duplicated | "Dublikat saqlandi." | "Copy saved." | "Копия сохранена." |
| notes.msg.empty | "Note matni bo'sh." | "The note is empty." | "Заметка пустая." |
| notes.msg.failed | "Note chiqarilmadi: %@" | "The note was not shown: %@" | "Заметка не показана: %@" |
| notes.msg.finishFocus | "Focus davom etmoqda. Note chiqarish uchun focusni tugating." | "Focus is running. Finish focus to show a note." | "Идёт фокус. Завершите его, чтобы показать заметку." |
| notes.msg.firmware | "Notes uchun firmware yangilanishi kerak." | "Notes need a firmware update." | "Для заметок нужно обновить прошивку." |
| notes.msg.focusTimer | "Focus davom etmoqda. Display focus timerda." | "Focus is running. The display shows the timer." | "Идёт фокус. На дисплее таймер." |
| notes.msg.idle | "Display idle holatga qaytdi." | "The display is back to idle." | "Дисплей вернулся в обычный режим." |
| notes.msg.offline | "Qurilma ulanmagan." | "The device is disconnected." | "Устройство не подключено." |
| notes.msg.offlineSave | "Qurilma ulanmagan. Noteni saqlash mumkin." | "The device is disconnected. You can save the note." | "Устройство не подключено. Заметку можно сохранить." |
| notes.msg.practice | "Sinov rejimida displayga chiqarildi." | "Shown on the practice display." | "Показано в тестовом режиме." |
| notes.msg.restored | "Qayd qayta tiklandi." | "The note was restored." | "Заметка восстановлена." |
| notes.msg.saved | "Note saqlandi." | "Note saved." | "Заметка сохранена." |
| notes.msg.shown | "Qorvex displayga chiqarildi." | "Shown on the Qorvex display." | "Показано на дисплее Qorvex." |
| notes.reason.bad_payload | "note formatida xatolik bor" | "the note format is invalid" | "ошибка формата заметки" |
| notes.reason.busy | "qurilma hozir band" | "the device is busy" | "устройство занято" |
| notes.reason.firmware_update | "firmware yangilanmoqda" | "a firmware update is running" | "идёт обновление прошивки" |
| notes.reason.focus_active | "qurilma focusda" | "the device is in focus" | "устройство в фокусе" |
| notes.reason.timeout | "qurilma javob bermadi" | "the device did not respond" | "устройство не ответило" |
| notify.firmwareTitle | "Qorvex yangilanishi tayyor" | "Qorvex update ready" | "Обновление Qorvex готово" |
| notify.firmwareBody | "Firmware %@ qurilmangiz uchun mavjud." | "Firmware %@ is available for your device." | "Для устройства доступна прошивка %@." |
| notify.focusTitle | "Fokus yakunlandi" | "Focus complete" | "Фокус завершён" |
| notify.focusBody | "%@ · bugun %d ta fokus sessiyasi." | "%@ · %d focus sessions today." | "%@ · сессий фокуса сегодня: %d." |
| onb.commandFailed | "Buyruq yuborilmadi. Ulanishni qayta tekshiring." | "The command was not sent. Check the connection." | "Команда не отправлена. Проверьте подключение." |
| onb.err.connect | "Qorvexni ulang yoki keyinroq ulashni tanlang." | "Connect Qorvex or choose to connect later." | "Подключите Qorvex или выберите «Позже»." |
| onb.err.idRead | "Device ID o'qilmadi" | "The device ID could not be read" | "Не удалось прочитать ID устройства" |
| onb.err.name | "Ism 1-120 belgi bo'lishi va boshqaruv belgilarini saqlamasligi kerak." | "The name must be 1–120 characters without control characters." | "Имя должно содержать 1–120 символов без управляющих символов." |
| onb.err.noId | "Device ID o'qilmadi. Firmware yangilanishi kerak." | "The device ID could not be read. A firmware update is needed." | "Не удалось прочитать ID. Нужно обновить прошивку." |
| onb.err.notFound | "Qorvex topilmadi" | "Qorvex not found" | "Qorvex не найден" |
| onb.err.offline | "Qorvex ulanmagan" | "Qorvex is not connected" | "Qorvex не подключён" |
| onb.err.pairing | "Qorvex xavfsiz pairing'dan o'tmadi." | "Qorvex did not complete secure pairing." | "Qorvex не прошёл безопасное сопряжение." |
| onb.err.test | "Kamida bitta test animatsiya yuboring." | "Send at least one test animation." | "Отправьте хотя бы одну тестовую анимацию." |
| profile.invalid | "1-120 belgi kiriting. Boshqaruv belgilariga ruxsat yo'q." | "Enter 1-120 characters without control characters." | "Введите 1-120 символов без управляющих символов." |
| profile.status.conflict | "Serverda yangiroq profil bor. Mahalliy tahriringiz saqlandi." | "A newer profile exists on the server. Your local edit is preserved." | "На сервере есть новый профиль. Локальные изменения сохранены." |
| profile.status.failed | "Sinxronlash to'xtatildi. Mahalliy tahriringiz saqlandi." | "Sync paused. Your local edit is preserved." | "Синхронизация остановлена. Локальные изменения сохранены." |
| profile.status.serverUpgradeRequired | "Qorvex serverini yangilash kerak. Mahalliy tahriringiz saqlandi." | "The Qorvex server needs an update. Your local edit is preserved." | "Необходимо обновить сервер Qorvex. Локальные изменения сохранены." |
| quick.failed | "Yuborilmadi. Qayd saqlangan, qayta urinib ko'ring." | "Not sent. Your note is saved; please try again." | "Не отправлено. Заметка сохранена, попробуйте снова." |
| quick.firmware | "Displeyga yuborish uchun Qorvexni yangilang." | "Update Qorvex to send notes to the display." | "Обновите Qorvex для отправки заметок." |
| quick.focus | "Fokus tugagach displeyga yuborishingiz mumkin." | "You can send to the display after focus ends." | "Отправить на дисплей можно после фокуса." |
| quick.offline | "Qorvex ulanmagan. Qaydni shu kompyuterda saqlashingiz mumkin." | "Qorvex is offline. You can save this note on this PC." | "Qorvex не подключён. Заметку можно сохранить на этом компьютере." |
| quick.saveFailed | "Qayd saqlanmadi. Yana urinib ko'ring." | "The note wasn't saved. Please try again." | "Не удалось сохранить заметку. Попробуйте снова." |
| quick.tooLong | "Displey uchun matnni 180 belgigacha qisqartiring. To'liq qaydni saqlash mumkin." | "Shorten to 180 characters for the display. You can save the full note." | "Для дисплея сократите текст до 180 символов. Полную заметку можно сохранить." |
| quick.updating | "Yangilanish davom etmoqda. Qaydni saqlash mumkin." | "An update is in progress. You can still save your note." | "Идёт обновление. Заметку можно сохранить." |
| settings.startup.error | "Windows bilan avtomatik ishga tushirishni o'zgartirib bo'lmadi." | "Windows startup could not be changed." | "Не удалось изменить автозапуск Windows." |
| settings.unpair.confirm.message | "Bu kompyuterdagi pairing olib tashlanadi. Qurilmadagi vazifalar, notelar va NVS o'chirilmaydi." | "This removes pairing from this PC. Tasks, notes, and device NVS are not erased." | "Сопряжение с этим компьютером будет удалено. Задачи, заметки и NVS устройства не стираются." |
| shell.trayTitle | "Qorvex fonda ishlashda davom etadi" | "Qorvex keeps running" | "Qorvex продолжает работу" |
| shell.trayBody | "Eslatmalar va qurilma aloqasi bildirishnomalar maydonidan ishlaydi. Chiqish uchun belgidagi menyudan foydalaning." | "Reminders and the device link stay active in the notification area. Use the icon menu to quit." | "Напоминания и связь с устройством работают из области уведомлений. Для выхода используйте меню значка." |
| status.notFound | "Qorvex topilmadi" | "Qorvex not found" | "Qorvex не найден" |
| support.failed | "Yuborilmadi" | "Not sent" | "Не отправлено" |
| support.full | "Saqlangan murojaatlar limiti to'ldi. Eski murojaatni o'chiring." | "Request storage is full. Delete an older request." | "Достигнут лимит обращений. Удалите старое обращение." |
| support.imageError | "Rasm ochilmadi. PNG, JPEG yoki WebP tanlang (20 MB gacha)." | "Could not open the image. Choose PNG, JPEG or WebP (up to 20 MB)." | "Не удалось открыть изображение. Выберите PNG, JPEG или WebP (до 20 МБ)." |
| support.offline | "Internet yo'q. Xabar saqlanadi va ilova ochiq paytda ulanish qaytgach yuboriladi." | "Offline. Your message will be saved and sent when connected while the app is open." | "Нет интернета. Сообщение сохранится и отправится при подключении, пока приложение открыто." |
| support.rejected | "Xabar qabul qilinmadi. Qayta urinib ko'ring yoki yangi murojaat yozing." | "This request was not accepted. Retry or send a new request." | "Обращение не принято. Повторите или создайте новое." |
| support.storage | "Xabarni diskka saqlab bo'lmadi, lekin u baribir yuboriladi. Hech narsa o'chirilmadi; bo'sh joyni tekshiring." | "Could not save to disk, but your message is still sent. Nothing was deleted; check free disk space." | "Не удалось сохранить на диск, но сообщение всё равно будет отправлено. Ничего не удалено; проверьте место на диске." |
| support.vault | "Yordam xabarlarining himoyalangan xotirasini ochib bo'lmadi. «Qayta urinish»ni bosing." | "The protected support storage could not be opened. Choose Retry." | "Не удалось открыть защищённое хранилище обращений. Нажмите «Повторить»." |
| win.materialUnavailable | "Windows 11 talab qilinadi." | "Requires Windows 11." | "Требуется Windows 11." |
| win.notificationsOff | "Windows bildirishnomalari Qorvex uchun o'chirilgan." | "Windows notifications are off for Qorvex." | "Уведомления Windows для Qorvex выключены." |
| win.shortcutBusy | "Bu yorliq boshqa dastur tomonidan band. Boshqasini tanlang." | "This shortcut is used by another app. Choose another." | "Это сочетание занято другим приложением. Выберите другое." |
| workflow.loadTitle | "Vazifalar ochilmadi" | "Couldn't load tasks" | "Не удалось открыть задачи" |
| workflow.loadError | "Vazifalarni o'qib bo'lmadi. Saqlangan ma'lumotlar o'zgartirilmadi." | "Tasks could not be loaded. Your saved data has not been changed." | "Не удалось загрузить задачи. Сохранённые данные не изменены." |
`;

// Every key of the texts table by area: the area, the number of keys in it, then each key
// without the area and its dot.
export const KEYS_BY_AREA = String.raw`
- button (8): back, finish, next, retry, save, skipDevice, start, test.
- cloud (11): credentialMissing, hardwareProof, invalidResponse, previewDeclined, previewPractice, recovery, rejected, retryMismatch, serverUpgrade, unavailable, upgrade.
- common (15): cancel, close, copy, done, loading, minutesShort, more, never, no, notNow, open, today, tryAgain, unknown, yes.
- device (34): activeSlot, build, cloud, cloud.checking, cloud.error, cloud.offline, cloud.online, cloud.unknown, connect, connected.subtitle, connecting.subtitle, connection.connected, connection.connecting, connection.disconnected, connection.error, connection.reconnecting, connection.scanning, details, details.subtitle, disconnect, disconnected.subtitle, error.subtitle, firmware, hardware, lastSeen, manualPort, manualPort.subtitle, otaState, port, reconnecting.subtitle, releaseChannel, scanAgain, scanning.subtitle, serial.
- firmware (118): available.subtitle, available.title, build.label, check.action, checking.subtitle, checking.title, confirmation.waiting, current.inline, currentVersion, details.action, details.open, details.subtitle, details.title, diagnosticCode, disconnected.message, disconnected.subtitle, disconnected.title, eta.transferMinutes, eta.transferSeconds, eta.wait, failed.subtitle, failure.connection.message, failure.connection.title, failure.focus.message, failure.focus.title, failure.generic.message, failure.generic.title, failure.install.message, failure.install.title, failure.network.message, failure.network.title, failure.unsupported.message, failure.unsupported.title, failure.verification.message, failure.verification.title, interrupted.later, interrupted.message, interrupted.paused, interrupted.pending, interrupted.title, journey.confirming, journey.preparing, journey.restarting, journey.short.confirming, journey.short.preparing, journey.short.restarting, journey.short.updating, keepConnected, lastChecked, lastChecked.justNow, lastChecked.never, lastChecked.value, lastKnown, network.subtitle, newVersion, notice.subtitle, notice.title, progress.subtitle, progress.title, reconnecting.subtitle, releaseId, releaseNotes.title, requirement.connected, restarting.subtitle, retry.action, rollback.message, rollback.subtitle, rollback.title, stage.downloading, stage.installing, stage.preparingDevice, stage.reconnecting, stage.restarting, stage.short.downloading, stage.short.installing, stage.short.preparingDevice, stage.short.reconnecting, stage.short.restarting, stage.short.transferring, stage.short.validating, stage.short.verifying, stage.transferring, stage.validating, stage.verifying, status.checking, status.deviceDisconnected, status.downloading, status.failed, status.installing, status.networkUnavailable, status.preparingDevice, status.reconnecting, status.restarting, status.rolledBack, status.success, status.transferring, status.unsupportedHardware, status.upToDate, status.updateAvailable, status.validating, status.verifying, success.check.complete, success.check.connected, success.check.ready, success.message, success.subtitle, success.title, technical.phaseProgress, technical.title, title, unsupported.subtitle, upToDate.badge, upToDate.message, upToDate.subtitle, upToDate.title, update.action, validating.subtitle, version.new.
- focus (39): breakComplete, breakCompleteHint, breakHint, cancelQuestion, cancelSession, completeTitle, completedPomodoros, done, duration, durationMinutes, finish, finishQuestion, free, goal, goalReached, goalShort, mode, mode.focus, mode.longBreak, mode.shortBreak, more, newSession, options, pause, phase.completed, phase.idle, phase.paused, phase.running, resume, rhythm, sessionsToday, sound, start, takeBreak, task, taskDone, taskPlaceholder, timeSpent, title.
- guard (30): back, browsers, close, connect, delay, denied, detail, device, deviceSent, deviceUnavailable, disconnect, enabled, instant, off, openBrowser, preview, previewTitle, privacy, ready, reminders, return, scope, seconds, setup, snooze, snoozed, systemSettings, title, unavailable, waiting.
- habit (11): bedtime, drink_water, goal, interval, read_books, remindersOn, sleep, sleepInvalid, sleepSubtitle, wake, walking.
- habits (41): allow, availability, bed, body.drink_water, body.read_books, body.walking, cancel, complete, everyMinutes, focusWait, goalMet, interval, next, off, offline, permission, queued, reminders, retry, save, scheduleHint, sending, sentDevice, sentMac, settings, sleep, sleepFailed, sleepHint, sleepInvalid, sleepSent, sleepSync, sleepWait, subtitle, systemSettings, target, test, title, today, undo, updateWait, wake.
- hub (50): advanced, busyHint, cloud, connect, connectFirst, connectedMessage, connectedTitle, connectingAction, connectingMessage, connectingTitle, connectionType, copied, copyID, details, disconnect, disconnectHint, disconnectedMessage, disconnectedTitle, errorMessage, errorTitle, firmware, focusBusy, lastDetails, lastDevice, manualPortHint, notChecked, personalDevice, portBusy, reboot, rebootConfirm, rebootFailed, rebootHint, rebootMessage, rebootOK, rebootPending, rebootUnavailable, rebootUnsupported, reconnectingTitle, retry, status, test, testFailed, testHint, testOK, updateDetails, updatingMessage, updatingTitle, usbChecked, windows, working.
- notes (106): actions, align.center, align.leading, align.trailing, alignment, autoColor, autoContrast, background, body, bodyPlaceholder, cancel, characters, clearSearch, color.Amber, color.Black, color.Blue, color.Graphite, color.Green, color.Lavender, color.Mint, color.Purple, color.Red, color.White, compact, conn.cached, conn.focus, conn.offline, conn.ready, conn.restoring, conn.retry, conn.updating, contrastWarning, copySuffix, count, delete, deleteDetail, deletePrompt, deviceOffline, deviceSettings, displayPreview, duplicate, edit, editTitle, empty, favorite, favoriteShort, first180, focusRunning, font, font.auto, font.extraLarge, font.large, font.medium, font.small, idle, idleScreen, look, msg.cacheFailed, msg.cacheRetry, msg.clearFailed, msg.deleted, msg.duplicated, msg.empty, msg.failed, msg.finishFocus, msg.firmware, msg.focusTimer, msg.idle, msg.offline, msg.offlineSave, msg.practice, msg.restored, msg.saved, msg.shown, new, noFavorites, noneSelected, notFound, note, preview, previewHint, qorvexActions, quick, reason.bad_payload, reason.busy, reason.firmware_update, reason.focus_active, reason.timeout, resend, save, scope.all, scope.favorites, scope.templates, search, sending, show, showAfterFocus, showHint, template, text, title, titleField, titlePlaceholder, unfavorite, untitled, write.
- notify (7): firmwareBody, firmwareTitle, focusBody, focusTitle, habitDone, later, openFocus.
- onb (33): commandFailed, connectFirst, connectHint, connected, connection, deviceConnected, deviceOffline, displayUpdated, err.connect, err.idRead, err.name, err.noId, err.notFound, err.offline, err.pairing, err.test, firmwareProto, found, minutes, needsCheck, notFound, practice, test.book, test.done, test.happy, test.idle, test.water, test.write, tip.cable, tip.direct, tip.power, usbActive, waitingId.
- onboarding (15): complete.subtitle, complete.title, connect.subtitle, connect.title, habits.subtitle, habits.title, language.subtitle, language.title, name.subtitle, name.title, test.subtitle, test.title, welcome.minute, welcome.subtitle, welcome.title.
- preview (3): pair.confirm, pair.message, pair.title.
- profile (13): fullName, invalid, retry, save, status.conflict, status.failed, status.local, status.pending, status.serverUpgradeRequired, status.signInRequired, status.synced, status.syncing, useServer.
- quick (28): amber, black, blue, close, device, failed, firmware, focus, focusPage, green, habits, notes, offline, open, pause, placeholder, preview, quit, ready, red, resume, save, saveFailed, send, sending, title, tooLong, updating.
- settings (43): about.title, about.unavailable, advanced.diagnostics, advanced.restartSetup, advanced.technical, advanced.unpair, appearance.dark, appearance.light, appearance.system, behavior.notifications, behavior.notifications.subtitle, behavior.restoreFocusNote, behavior.restoreFocusNote.subtitle, behavior.restoreReconnect, behavior.restoreReconnect.subtitle, focus.goal, focus.sound.subtitle, privacyPolicy, profile.language, profile.name, profile.name.placeholder, section.account, section.advanced, section.appearance, section.behavior, section.firmware, section.general, section.qorvex, setup.action, setup.confirm.message, setup.confirm.title, startup.error, startup.subtitle, startup.title, subtitle, tab.app, tab.device, tab.focus, tab.general, title, unpair.action, unpair.confirm.message, unpair.confirm.title.
- setup (12): complete, connectDevice, deviceConnected, deviceLater, disabled, habits, language, noneSelected, testDevice, title, userName, welcome.
- shell (15): clearDisplay, close, focusPaused, focusRunning, maximize, menu, minimize, quit, restore, shortcuts, showSidebar, startFocus, toggleSidebar, trayBody, trayTitle.
- sidebar (8): calendar, focus, habits, notes, settings, statistics, tasks, today.
- status (3): connected, notFound, ready.
- support (47): BUG, HELP, IDEA, IN_PROGRESS, NEW, RESOLVED, attach, back, cancel, close, compose, delete, deleteInfo, deletePrompt, deleting, diagnostics, drop, empty, failed, full, history, image, imageError, message, newReply, offline, paste, placeholder, privacy, queue, queued, reason, refresh, rejected, removeImage, replyHint, retry, screenshotPrivacy, send, sending, sent, storage, subtitle, team, title, vault, you.
- today (22): allTasks, chooseHabits, completedToday, focus, habitGoals, habits, hours, hoursMinutes, insightDone, insightFocusGoal, insightHabits, insightProgress, insightStart, minutes, noHabits, openHabits, plan, progress, seconds, sessions, taskCount, tasks.
- tray (2): status.connected, status.disconnected.
- win (16): data, material, materialSubtitle, materialUnavailable, notificationsOff, openNotificationSettings, pc, qorvexDesktop, shortcut, shortcutBusy, shortcutOff, shortcutSubtitle, testNotification, testNotificationBody, tray, traySubtitle.
- workflow (99): actions, active, activeCount, addDay, afternoon, all, allDone, allDoneDetail, cancel, choose, clear, collapseSidebar, complete, completed, connected, connecting, counts, current, custom, customTag, daily, dayTaskCount, delete, deleteDetail, deletePrompt, device, deviceError, deviceTitle, disconnected, doneCount, duration, durationRange, edit, editTitle, evening, expandSidebar, focusTime, freeFocus, goal, goalExtra, high, inProgress, later, loadError, loadTitle, low, minutes, month, more, morning, moveToday, newTask, next, nextPeriod, noActive, noActiveDetail, noCompleted, noCompletedDetail, noDayTasks, noResults, noResultsDetail, noTasks, noTasksDetail, normal, notScheduled, notScheduledDetail, open, openFocus, overdue, overdueOnly, overdueOnlyDetail, pause, planned, pomodoros, previous, priority, remaining, reopen, reschedule, results, resume, retry, review, rhythm, save, scheduledCount, search, setTime, startFocus, taskTitle, thisWeek, time, today, todaySummary, tomorrow, unplan, unscheduled, viewTasks, week.
`;

// Keys added to the table after the listing above, in the same form: the screens that take a
// pairing claim code.
export const KEYS_ADDED = String.raw`
- onb (6): claim.hint, claim.invalid, claim.pair, claim.paired, claim.placeholder, claim.title.
- settings (5): pairing.busy, pairing.connectFirst, pairing.paired, pairing.title, pairing.unpaired.
`;

// Every language's texts, as the tests read them side by side: the program loads only the
// languages it draws.
export const ALL_TEXTS: Readonly<Record<Language, LanguageTexts>> = { uz, en, ru };

type Row = [uz: string, en: string, ru: string];

// Each of Uzbek's keys with its text in Uzbek, English and Russian, in that order; a text
// missing from a language reads empty, which the integrity test reports.
export const TEXT_ROWS: ReadonlyMap<string, Row> = (() => {
  const rows = new Map<string, Row>();
  const text = (language: Language, key: string) => {
    for (const area of ALL_TEXTS[language].areas) if (key in area) return area[key];
    return "";
  };
  for (const area of uz.areas) {
    for (const key of Object.keys(area)) rows.set(key, [text("uz", key), text("en", key), text("ru", key)]);
  }
  return rows;
})();
