// The desk's side of WhatsApp Web, injected after the WhatsApp Web script library (WPP).
// The desk polls window.__brivento.poll() from a timer; every call returns a JSON report and
// starts one collection of unread messages when none is running. Sending and marking read are
// called by the desk's send queue, one at a time.
(function () {
  'use strict';
  if (window.__brivento) return;
  var state = { events: [], messages: [], errors: [], collecting: false, hooked: false };

  function note(what, err) {
    state.errors.push(what + ': ' + (err && err.message ? err.message : String(err)));
    if (state.errors.length > 50) state.errors.splice(0, state.errors.length - 50);
  }

  function hook() {
    if (state.hooked || !window.WPP || typeof WPP.on !== 'function') return;
    state.hooked = true;
    ['conn.authenticated', 'conn.logout', 'conn.main_ready'].forEach(function (name) {
      WPP.on(name, function () { state.events.push(name); });
    });
    WPP.on('conn.online', function (online) { state.events.push(online ? 'conn.online' : 'conn.offline'); });
  }

  async function phoneOf(chatId) {
    if (/@c\.us$/.test(chatId)) return chatId;
    if (!/@lid$/.test(chatId)) return '';
    try {
      var entry = await WPP.contact.getPnLidEntry(chatId);
      return entry && entry.phoneNumber && entry.phoneNumber._serialized ? entry.phoneNumber._serialized : '';
    } catch (err) {
      note('getPnLidEntry ' + chatId, err);
      return '';
    }
  }

  async function collect() {
    var chats = await WPP.chat.list({ onlyWithUnreadMessage: true });
    for (var i = 0; i < chats.length; i++) {
      var chat = chats[i];
      var chatId = chat.id && chat.id._serialized ? chat.id._serialized : String(chat.id);
      var group = !!chat.isGroup || /@g\.us$/.test(chatId);
      var broadcast = /@broadcast$/.test(chatId) || /@newsletter$/.test(chatId);
      var msgs = await WPP.chat.getMessages(chatId, { count: -1, onlyUnread: true });
      var phone = null;
      for (var j = 0; j < msgs.length; j++) {
        var m = msgs[j];
        if (phone === null) phone = group || broadcast ? '' : await phoneOf(chatId);
        var type = m.type || '';
        state.messages.push({
          id: m.id && m.id._serialized ? m.id._serialized : '',
          chat: chatId,
          phone: phone,
          group: group,
          broadcast: broadcast,
          fromMe: !!(m.id && m.id.fromMe),
          type: type,
          body: type === 'chat' ? (m.body || '') : (m.caption || ''),
          t: m.t || 0
        });
      }
    }
  }

  function ready() { return !!(window.WPP && WPP.isReady); }

  window.__brivento = {
    poll: function () {
      hook();
      var isReady = ready();
      var report = {
        library: !!window.WPP,
        ready: isReady,
        authenticated: isReady && WPP.conn.isAuthenticated(),
        online: isReady && WPP.conn.isOnline(),
        mainReady: isReady && WPP.conn.isMainReady(),
        events: state.events.splice(0),
        messages: state.messages.splice(0),
        errors: state.errors.splice(0)
      };
      if (report.mainReady && !state.collecting) {
        state.collecting = true;
        collect().catch(function (err) { note('unread', err); })
                 .finally(function () { state.collecting = false; });
      }
      return JSON.stringify(report);
    },
    send: function (chatId, text) {
      if (!ready()) return false;
      WPP.chat.sendTextMessage(chatId, text, { detectMentioned: false })
        .catch(function (err) { note('send ' + chatId, err); });
      return true;
    },
    read: function (chatId) {
      if (!ready()) return false;
      WPP.chat.markIsRead(chatId).catch(function (err) { note('read ' + chatId, err); });
      return true;
    }
  };
})();
