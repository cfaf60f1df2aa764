-- Built-in rows of a new Brivento shop, run with the shop's schema as the
-- default database after schema.sql and procedures.sql.
--
-- The server replaces the placeholders {{merchant_id}}, {{merchant_name}},
-- {{admin_name}}, {{admin_user}} and {{admin_password_md5}} with SQL literals.
-- Every row has a fixed id and "ON DUPLICATE KEY UPDATE id = id", so running
-- the file again adds what is missing and changes nothing that exists.
-- "\n" in the bot texts is the two characters backslash and n (the session
-- runs with NO_BACKSLASH_ESCAPES); WhatsApp shows it as a line break.

-- The merchant's record. services switches on delivery, pick-up and eating
-- on the premises in the bot.
INSERT INTO mt_merchant (id, name, street, district, phone1, phone2, msg_cupom, opening_hours, services)
VALUES ({{merchant_id}}, {{merchant_name}}, '', 'S/B', '', '',
        'Obrigado pela preferência! Volte sempre.',
        'Nosso horário de funcionamento ainda não foi informado.\nFale com um atendente pela opção *2* do menu.',
        'entrega retirada consumo')
ON DUPLICATE KEY UPDATE id = id;

-- Settings: bot off, stock not counted, sales beyond the stock allowed, print
-- preview on. The bot numbers its lists by id: ids are always unique, while a
-- code left empty in a registry is stored as 0.
INSERT INTO mt_settings (id, merchant_id, pre_visualizar_impressao, version, bot_power, bot_list_command, block_negative_stock, count_stock)
VALUES (1, {{merchant_id}}, 's', '', 'n', 's', 'n', 'n')
ON DUPLICATE KEY UPDATE id = id;

-- The bot's message templates.
INSERT INTO mt_bot_message_default (id, merchant_id,
  msg_apresentacao, msg_menu_inicial, msg_final, msg_produto_add, msg_menu_pos_compra,
  msg_solicita_nome_cliente, msg_confirma_nome_cliente, msg_menu_tipo_retirada, msg_menu_bairro,
  msg_menu_confirma_endereco, msg_menu_cadastro_endereco, msg_menu_pagamento, msg_menu_confirma_troco,
  msg_menu_cadastra_troco, msg_menu_observacao, msg_menu_confirma_pedido, msg_menu_categoria,
  msg_menu_produto, msg_menu_quantidade, msg_pedido_confirmado, msg_pedido_cancelado,
  msg_falar_atendente, cardapio_diario, msg_forma_pagamento, msg_status_em_preparo,
  msg_status_pronto, msg_status_saiu_entrega, msg_status_entregue, msg_status_cancelado)
VALUES (1, {{merchant_id}},
  -- msg_apresentacao
  'Olá [nome_cliente] 👋\nSeja bem-vindo(a) ao *[nome_estabelecimento]*!\nSou o assistente virtual e vou anotar o seu pedido por aqui.',
  -- msg_menu_inicial
  '*Como podemos ajudar?*\n\n*[1]* Fazer um pedido 🍔\n*[2]* Falar com um atendente 📞\n*[3]* Horário de funcionamento 🕒\n*[4]* Formas de pagamento 💳\n\nDigite o *número* da opção desejada.\nPara encerrar a qualquer momento, envie *CANCELAR*.',
  -- msg_final
  'Atendimento encerrado. 👋\nQuando quiser fazer um pedido, é só mandar uma mensagem!',
  -- msg_produto_add
  'Produto adicionado ao carrinho! ✅',
  -- msg_menu_pos_compra
  '*O que deseja fazer agora?*\n\n*[V]* Ver carrinho 🛒\n*[C]* Continuar comprando\n*[F]* Finalizar pedido',
  -- msg_solicita_nome_cliente
  'Para continuar, qual é o seu *nome*? ✍️\n[div]\n[voltar]',
  -- msg_confirma_nome_cliente
  'Seu nome está correto?\n\n*[1]* Sim\n*[2]* Não',
  -- msg_menu_tipo_retirada
  '*Como deseja receber o seu pedido?*\n\n[opcoes]\n[div]\n[voltar]',
  -- msg_menu_bairro
  '*Em qual bairro vamos entregar?* 📍\nDigite o número do seu bairro:\n\n[bairros]\n[div]\n[voltar]',
  -- msg_menu_confirma_endereco
  '*Onde vamos entregar?* 🛵\nEscolha um dos seus endereços ou cadastre um novo:\n\n[enderecos]\n[div]\n[voltar]',
  -- msg_menu_cadastro_endereco
  'Informe o *endereço de entrega* 🏠\nRua, número, complemento e um ponto de referência.\n[div]\n[voltar]',
  -- msg_menu_pagamento
  'Total do pedido: *[total]*\n\nEscolha a *forma de pagamento* 💳\n\n[pagamentos]\n[div]\n[voltar]',
  -- msg_menu_confirma_troco
  'Vai precisar de troco?\n\n*[1]* Sim\n*[2]* Não',
  -- msg_menu_cadastra_troco
  'Com quanto você vai pagar em dinheiro? 💵\nInforme o valor para levarmos o troco (ex.: 50,00).\nSe não precisar de troco, informe o valor exato do pedido.\n[div]\n[voltar]',
  -- msg_menu_observacao
  'Alguma *observação* para o pedido? 📝\nEx.: sem cebola, ponto da carne, tocar o interfone.\n\nSe não tiver, digite *N*.\n[div]\n[voltar]',
  -- msg_menu_confirma_pedido
  '*[nome_estabelecimento]*\n🧾 *Resumo do pedido Nº [numero_pedido]*\n[div]\n[carrinho]\n[div]\n*Cliente:* [nome_cliente]\n*Entrega:* [tipo_retirada]\n*Observações:* [observacoes]\n*Pagamento:* [pagamento]\n[div]\n[valores]\n[div]\n*[1]* Confirmar pedido ✅\n*[2]* Cancelar pedido ❌\n[voltar]',
  -- msg_menu_categoria
  '📋 *Cardápio*\nEscolha uma *categoria*:\n\n[categorias]\n[div]\n[voltar]',
  -- msg_menu_produto
  '*[nome_categoria]*\nEscolha um *produto*:\n\n[produtos]\n[div]\n[voltar]',
  -- msg_menu_quantidade
  'Qual a *quantidade* de *[nome_produto]*?\nPara produtos vendidos por peso ou volume, use vírgula (ex.: 0,500).\n[div]\n[voltar]',
  -- msg_pedido_confirmado
  '*Pedido confirmado!* 🎉\nJá estamos preparando tudo com carinho e avisaremos por aqui a cada etapa.\nObrigado pela preferência! 😊',
  -- msg_pedido_cancelado
  'Pedido cancelado. 😕\nQuando quiser, é só mandar uma nova mensagem para fazer outro pedido.',
  -- msg_falar_atendente
  'Fale com um dos nossos atendentes pelos telefones: 📞\n\n[telefones]',
  -- cardapio_diario
  'Confira as delícias do nosso cardápio de hoje! 😋',
  -- msg_forma_pagamento
  '*Formas de pagamento aceitas* 💳\n\n[pagamentos]',
  -- msg_status_em_preparo
  'Seu pedido está *em preparo*! 🍳[mensagem_operador]',
  -- msg_status_pronto
  'Seu pedido está *pronto*! ✅[mensagem_operador]',
  -- msg_status_saiu_entrega
  'Seu pedido *saiu para entrega*! 🛵 Logo chega aí.[mensagem_operador]',
  -- msg_status_entregue
  'Pedido *entregue*! Bom apetite e obrigado pela preferência! 😋[mensagem_operador]',
  -- msg_status_cancelado
  'Seu pedido foi *cancelado*. Em caso de dúvida, fale com a gente.[mensagem_operador]')
ON DUPLICATE KEY UPDATE id = id;

-- The placeholder district "S/B" (no district).
INSERT INTO mt_district (id, command, name, tax, active, merchant_id)
VALUES (1, 0, 'S/B', 0, 'Sim', {{merchant_id}})
ON DUPLICATE KEY UPDATE id = id;

-- The default customer for anonymous counter sales, with its main phone
-- "S/T" and main address "S/L".
INSERT INTO mt_client (id, name, obs, merchant_id)
VALUES (1, 'Consumidor', '', {{merchant_id}})
ON DUPLICATE KEY UPDATE id = id;

INSERT INTO mt_client_phone (id, client_id, phone, major)
VALUES (1, 1, 'S/T', 's')
ON DUPLICATE KEY UPDATE id = id;

INSERT INTO mt_client_address (id, client_id, address, district_id, major)
VALUES (1, 1, 'S/L', 1, 's')
ON DUPLICATE KEY UPDATE id = id;

-- The built-in payment methods: 1 cash, 2 on account. The bot takes a method
-- as cash only when its name is exactly "Dinheiro" and leaves "A prazo" to
-- the desk, which compares the names upper-cased.
INSERT INTO mt_payment (id, command, name, taxa, active, merchant_id)
VALUES (1, 1, 'Dinheiro', 0, 'Sim', {{merchant_id}}),
       (2, 2, 'A prazo', 0, 'Sim', {{merchant_id}})
ON DUPLICATE KEY UPDATE id = id;

-- Operator 1, the administrator; it cannot be deleted from the desk.
INSERT INTO mt_operator (id, merchant_id, name, `user`, password, level,
  client_view, client_insert, client_update, client_delete,
  district_view, district_insert, district_update, district_delete,
  category_view, category_insert, category_update, category_delete,
  product_view, product_insert, product_update, product_delete,
  payment_view, payment_insert, payment_update, payment_delete,
  report_sale, report_best_seller, report_revenues,
  bill_view, bill_receive, bill_detail, bill_print)
VALUES (1, {{merchant_id}}, {{admin_name}}, {{admin_user}}, {{admin_password_md5}}, 'Administrador',
  's', 's', 's', 's',
  's', 's', 's', 's',
  's', 's', 's', 's',
  's', 's', 's', 's',
  's', 's', 's', 's',
  's', 's', 's',
  's', 's', 's', 's')
ON DUPLICATE KEY UPDATE id = id;
