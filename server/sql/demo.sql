-- Demo data of the Brivento demo shop, a snack bar, run once with the demo
-- shop's schema as the default database, after the shop has been created
-- (schema.sql, procedures.sql, provision.sql). The server replaces
-- {{merchant_id}}. Orders are dated relative to the server's clock: those of
-- "today" stay within today even shortly after midnight. Rows have fixed ids
-- above the built-in ones and "ON DUPLICATE KEY UPDATE id = id", so a second
-- run changes nothing.

-- The shop's record (its name, "Lanchonete Sabor da Vila", is given when the
-- shop is created).
UPDATE mt_merchant
   SET street = 'Rua das Palmeiras, 245',
       district = 'Centro',
       phone1 = '(11) 98765-4321',
       phone2 = '(11) 3456-7890',
       msg_cupom = 'Obrigado pela preferência! Volte sempre.',
       opening_hours = '🕒 *Horário de funcionamento*\nSegunda a sexta: 11h às 23h\nSábado e domingo: 17h às 0h',
       services = 'entrega retirada consumo'
 WHERE id = {{merchant_id}};

-- The bot answers and numbers its lists by the codes below.
UPDATE mt_settings
   SET bot_power = 's', bot_list_command = 'n', count_stock = 's', block_negative_stock = 'n'
 WHERE merchant_id = {{merchant_id}};

-- Delivery districts with their fees (one not served for now).
INSERT INTO mt_district (id, command, name, tax, active, merchant_id) VALUES
  (2, 1, 'Centro', 5.00, 'Sim', {{merchant_id}}),
  (3, 2, 'Vila Nova', 6.50, 'Sim', {{merchant_id}}),
  (4, 3, 'Jardim América', 8.00, 'Sim', {{merchant_id}}),
  (5, 4, 'Santa Cecília', 7.00, 'Sim', {{merchant_id}}),
  (6, 5, 'Bela Vista', 10.00, 'Sim', {{merchant_id}}),
  (7, 6, 'Parque das Flores', 12.00, 'Não', {{merchant_id}})
ON DUPLICATE KEY UPDATE id = id;

-- Categories.
INSERT INTO mt_category (id, command, name, detail, active, merchant_id) VALUES
  (1, 1, 'Lanches', 'Lanches no pão de hambúrguer, feitos na hora', 'Sim', {{merchant_id}}),
  (2, 2, 'Porções', 'Porções para compartilhar', 'Sim', {{merchant_id}}),
  (3, 3, 'Bebidas', 'Refrigerantes, sucos e água', 'Sim', {{merchant_id}}),
  (4, 4, 'Sobremesas', 'Doces da casa', 'Sim', {{merchant_id}}),
  (5, 5, 'Açaí', 'Açaí no copo ou a quilo', 'Sim', {{merchant_id}})
ON DUPLICATE KEY UPDATE id = id;

-- Products: by the unit (UN), by weight (KG) and by volume (LT); stock in qtd.
INSERT INTO mt_product (id, command, name, detail, value, active, category_id, qtd, type_unit, merchant_id) VALUES
  (1, 101, 'X-Burguer', 'Pão, hambúrguer 120 g, queijo e maionese da casa', 18.90, 'Sim', 1, 40, 'UN', {{merchant_id}}),
  (2, 102, 'X-Salada', 'Pão, hambúrguer 120 g, queijo, alface e tomate', 20.90, 'Sim', 1, 40, 'UN', {{merchant_id}}),
  (3, 103, 'X-Bacon', 'Pão, hambúrguer 120 g, queijo e bacon crocante', 24.90, 'Sim', 1, 35, 'UN', {{merchant_id}}),
  (4, 104, 'X-Tudo', 'Hambúrguer, ovo, bacon, presunto, queijo, alface e tomate', 29.90, 'Sim', 1, 30, 'UN', {{merchant_id}}),
  (5, 105, 'Misto quente', 'Pão de forma, presunto e queijo na chapa', 12.00, 'Sim', 1, 25, 'UN', {{merchant_id}}),
  (6, 106, 'Cachorro-quente', 'Duas salsichas, molho, milho, batata palha e purê', 14.50, 'Sim', 1, 30, 'UN', {{merchant_id}}),
  (7, 201, 'Batata frita', 'Porção de 400 g', 22.00, 'Sim', 2, 20, 'UN', {{merchant_id}}),
  (8, 202, 'Frango a passarinho', 'Porção de 500 g com alho frito', 34.90, 'Sim', 2, 15, 'UN', {{merchant_id}}),
  (9, 203, 'Calabresa acebolada', 'Porção de 400 g com pão', 29.90, 'Sim', 2, 15, 'UN', {{merchant_id}}),
  (10, 204, 'Pão de queijo', 'Vendido a quilo, assado na hora', 39.90, 'Sim', 2, 6.5, 'KG', {{merchant_id}}),
  (11, 205, 'Mandioca frita', 'Vendida a quilo', 32.00, 'Não', 2, 0, 'KG', {{merchant_id}}),
  (12, 301, 'Refrigerante lata 350 ml', 'Coca-Cola, Guaraná ou Soda', 6.00, 'Sim', 3, 96, 'UN', {{merchant_id}}),
  (13, 302, 'Suco natural de laranja 500 ml', 'Feito na hora', 9.00, 'Sim', 3, 30, 'UN', {{merchant_id}}),
  (14, 303, 'Água mineral 500 ml', 'Com ou sem gás', 4.00, 'Sim', 3, 48, 'UN', {{merchant_id}}),
  (15, 304, 'Caldo de cana', 'Vendido por litro', 12.00, 'Sim', 3, 8, 'LT', {{merchant_id}}),
  (16, 401, 'Pudim de leite (fatia)', 'Receita da casa', 9.00, 'Sim', 4, 12, 'UN', {{merchant_id}}),
  (17, 402, 'Brigadeiro', 'Unidade', 3.50, 'Sim', 4, 60, 'UN', {{merchant_id}}),
  (18, 403, 'Torta de limão (fatia)', 'Com merengue', 11.00, 'Sim', 4, 0, 'UN', {{merchant_id}}),
  (19, 501, 'Açaí 500 ml', 'Com banana, granola e leite condensado', 19.90, 'Sim', 5, 25, 'UN', {{merchant_id}}),
  (20, 502, 'Açaí a quilo', 'Monte o seu no balcão', 49.90, 'Sim', 5, 4.25, 'KG', {{merchant_id}})
ON DUPLICATE KEY UPDATE id = id;

-- Payment methods beside the built-in ones. "Pix" is marked as paid by Pix: once the shop sets its
-- Pix key ("Geral", "Configurações"), the bot sends its customers the order's "Pix copia e cola"
-- code, followed by the shop's text below.
INSERT INTO mt_payment (id, command, name, taxa, active, merchant_id, pix) VALUES
  (3, 3, 'Pix', 0, 'Sim', {{merchant_id}}, 's'),
  (4, 4, 'Cartão de crédito', 0, 'Sim', {{merchant_id}}, 'n'),
  (5, 5, 'Cartão de débito', 0, 'Sim', {{merchant_id}}, 'n'),
  (6, 6, 'Vale-refeição', 0, 'Não', {{merchant_id}}, 'n')
ON DUPLICATE KEY UPDATE id = id;
UPDATE mt_bot_message_default
   SET msg_pagamento_pix = 'Copie o código acima e pague no app do seu banco, em *Pix copia e cola* 💠\nSeu pedido começa a ser preparado assim que o pagamento for confirmado.'
 WHERE merchant_id = {{merchant_id}};

-- Customers with their phones and addresses (main ones marked 's').
INSERT INTO mt_client (id, name, obs, merchant_id) VALUES
  (2, 'Ana Paula Souza', 'Prefere o lanche sem cebola', {{merchant_id}}),
  (3, 'Carlos Eduardo Lima', '', {{merchant_id}}),
  (4, 'Fernanda Oliveira', 'Cliente desde a inauguração', {{merchant_id}}),
  (5, 'João Pedro Santos', '', {{merchant_id}}),
  (6, 'Mariana Costa', 'Tocar o interfone do bloco B', {{merchant_id}}),
  (7, 'Roberto Almeida', 'Compra a prazo, acerta no fim do mês', {{merchant_id}})
ON DUPLICATE KEY UPDATE id = id;

INSERT INTO mt_client_phone (id, client_id, phone, major) VALUES
  (2, 2, '11987654321', 's'),
  (3, 3, '11991234567', 's'),
  (4, 4, '11976543210', 's'),
  (5, 4, '11965432109', 'n'),
  (6, 5, '11958761234', 's'),
  (7, 6, '11947362514', 's'),
  (8, 7, '11936251478', 's')
ON DUPLICATE KEY UPDATE id = id;

INSERT INTO mt_client_address (id, client_id, address, district_id, major) VALUES
  (2, 2, 'Rua das Flores, 120, apto 32', 2, 's'),
  (3, 3, 'Av. Brasil, 1500, casa 2', 3, 's'),
  (4, 3, 'Rua Sete de Setembro, 88 (trabalho)', 2, 'n'),
  (5, 4, 'Rua dos Ipês, 77', 4, 's'),
  (6, 5, 'Rua Dom Pedro II, 455, fundos', 5, 's'),
  (7, 6, 'Alameda dos Ipês, 32, bloco B, apto 104', 6, 's'),
  (8, 7, 'Rua Tiradentes, 900', 2, 's')
ON DUPLICATE KEY UPDATE id = id;

-- An ordinary operator with some rights refused. Its password is random:
-- an administrator sets one on the settings screen before it is used.
INSERT INTO mt_operator (id, merchant_id, name, `user`, password, level,
  client_view, client_insert, client_update, client_delete,
  district_view, district_insert, district_update, district_delete,
  category_view, category_insert, category_update, category_delete,
  product_view, product_insert, product_update, product_delete,
  payment_view, payment_insert, payment_update, payment_delete,
  report_sale, report_best_seller, report_revenues,
  bill_view, bill_receive, bill_detail, bill_print)
VALUES (2, {{merchant_id}}, 'Maria Souza', 'maria', MD5(CONCAT(RAND(), UUID())), 'Operador',
  's', 's', 's', 'n',
  's', 'n', 'n', 'n',
  's', 'n', 'n', 'n',
  's', 'n', 'n', 'n',
  's', 'n', 'n', 'n',
  's', 's', 'n',
  's', 'n', 's', 's')
ON DUPLICATE KEY UPDATE id = id;

-- Orders: today's in every status (a table order of the default customer
-- among them), plus a few of earlier days for the reports and the bills.
INSERT INTO mt_order (id, merchant_id, client_id, payment_id, status, tipo_saida, date_created, last_modified, check_bot, input_type, desconto, acrescimo, pago, troco, subtotal, valor_total, qty_items, delivery_fee) VALUES
  (1, {{merchant_id}}, 2, 1, 'Pendente', 'Entrega', GREATEST(CURDATE(), NOW() - INTERVAL 4 MINUTE), GREATEST(CURDATE(), NOW() - INTERVAL 4 MINUTE), 'n', 'Bot', 0.00, 0.00, 80.00, 13.20, 61.80, 66.80, 2, 5.00),
  (2, {{merchant_id}}, 3, 3, 'Em preparo', 'Entrega', GREATEST(CURDATE(), NOW() - INTERVAL 18 MINUTE), GREATEST(CURDATE(), NOW() - INTERVAL 18 MINUTE), 'n', 'Maria Souza', 0.00, 0.00, 67.40, 0.00, 60.90, 67.40, 3, 6.50),
  (3, {{merchant_id}}, 4, 3, 'Pronto', 'Retirada', GREATEST(CURDATE(), NOW() - INTERVAL 35 MINUTE), GREATEST(CURDATE(), NOW() - INTERVAL 35 MINUTE), 'n', 'Bot', 0.00, 0.00, 37.95, 0.00, 37.95, 37.95, 2, 0.00),
  (4, {{merchant_id}}, 5, 4, 'Saiu para entrega', 'Entrega', GREATEST(CURDATE(), NOW() - INTERVAL 52 MINUTE), GREATEST(CURDATE(), NOW() - INTERVAL 52 MINUTE), 'n', 'Maria Souza', 0.00, 0.00, 59.90, 0.00, 52.90, 59.90, 2, 7.00),
  (5, {{merchant_id}}, 6, 5, 'Entregue', 'Entrega', GREATEST(CURDATE(), NOW() - INTERVAL 95 MINUTE), GREATEST(CURDATE(), NOW() - INTERVAL 95 MINUTE), 'n', (SELECT o.name FROM mt_operator AS o WHERE o.id = 1), 0.00, 0.00, 63.80, 0.00, 53.80, 63.80, 2, 10.00),
  (6, {{merchant_id}}, 1, 1, 'Em preparo', 'Mesa', GREATEST(CURDATE(), NOW() - INTERVAL 12 MINUTE), GREATEST(CURDATE(), NOW() - INTERVAL 12 MINUTE), 'n', 'Maria Souza', 2.00, 0.00, 70.00, 7.70, 64.30, 62.30, 3, 0.00),
  (7, {{merchant_id}}, 7, 2, 'Entregue', 'Entrega', GREATEST(CURDATE(), NOW() - INTERVAL 140 MINUTE), GREATEST(CURDATE(), NOW() - INTERVAL 140 MINUTE), 'n', (SELECT o.name FROM mt_operator AS o WHERE o.id = 1), 0.00, 0.00, 34.90, 0.00, 29.90, 34.90, 2, 5.00),
  (8, {{merchant_id}}, 3, 3, 'Cancelado pelo cliente', 'Retirada', GREATEST(CURDATE(), NOW() - INTERVAL 160 MINUTE), GREATEST(CURDATE(), NOW() - INTERVAL 160 MINUTE), 'n', 'Bot', 0.00, 0.00, 29.90, 0.00, 29.90, 29.90, 1, 0.00),
  (9, {{merchant_id}}, 7, 2, 'Entregue', 'Entrega', CURDATE() - INTERVAL 1 DAY + INTERVAL '20:15' HOUR_MINUTE, CURDATE() - INTERVAL 1 DAY + INTERVAL '20:15' HOUR_MINUTE, 'n', (SELECT o.name FROM mt_operator AS o WHERE o.id = 1), 0.00, 0.00, 76.80, 0.00, 71.80, 76.80, 2, 5.00),
  (10, {{merchant_id}}, 2, 3, 'Entregue', 'Entrega', CURDATE() - INTERVAL 1 DAY + INTERVAL '19:40' HOUR_MINUTE, CURDATE() - INTERVAL 1 DAY + INTERVAL '19:40' HOUR_MINUTE, 'n', 'Bot', 0.00, 0.00, 43.86, 0.00, 38.86, 43.86, 2, 5.00),
  (11, {{merchant_id}}, 4, 4, 'Entregue', 'Retirada', CURDATE() - INTERVAL 3 DAY + INTERVAL '12:30' HOUR_MINUTE, CURDATE() - INTERVAL 3 DAY + INTERVAL '12:30' HOUR_MINUTE, 'n', 'Maria Souza', 1.00, 0.00, 41.00, 0.00, 42.00, 41.00, 2, 0.00),
  (12, {{merchant_id}}, 6, 2, 'Entregue', 'Entrega', CURDATE() - INTERVAL 10 DAY + INTERVAL '21:05' HOUR_MINUTE, CURDATE() - INTERVAL 10 DAY + INTERVAL '21:05' HOUR_MINUTE, 'n', (SELECT o.name FROM mt_operator AS o WHERE o.id = 1), 0.00, 0.00, 68.90, 0.00, 58.90, 68.90, 3, 10.00)
ON DUPLICATE KEY UPDATE id = id;

INSERT INTO mt_delivery_info (id, client_id, client_address_id, client_phone_id, order_id, phone, address, district_name, obs, client_name, date_created, num_mesa) VALUES
  (1, 2, 2, 2, 1, '11987654321', 'Rua das Flores, 120, apto 32', 'Centro', 'Sem cebola no X-Bacon', 'Ana Paula Souza', GREATEST(CURDATE(), NOW() - INTERVAL 4 MINUTE), ''),
  (2, 3, 3, 3, 2, '11991234567', 'Av. Brasil, 1500, casa 2', 'Vila Nova', '', 'Carlos Eduardo Lima', GREATEST(CURDATE(), NOW() - INTERVAL 18 MINUTE), ''),
  (3, 4, 5, 4, 3, '11976543210', 'Rua dos Ipês, 77', 'Centro', '', 'Fernanda Oliveira', GREATEST(CURDATE(), NOW() - INTERVAL 35 MINUTE), ''),
  (4, 5, 6, 6, 4, '11958761234', 'Rua Dom Pedro II, 455, fundos', 'Santa Cecília', 'Trazer maquininha', 'João Pedro Santos', GREATEST(CURDATE(), NOW() - INTERVAL 52 MINUTE), ''),
  (5, 6, 7, 7, 5, '11947362514', 'Alameda dos Ipês, 32, bloco B, apto 104', 'Bela Vista', '', 'Mariana Costa', GREATEST(CURDATE(), NOW() - INTERVAL 95 MINUTE), ''),
  (6, 1, 1, 1, 6, '', '', 'Centro', 'Mesa da janela', 'Consumidor', GREATEST(CURDATE(), NOW() - INTERVAL 12 MINUTE), '003'),
  (7, 7, 8, 8, 7, '11936251478', 'Rua Tiradentes, 900', 'Centro', '', 'Roberto Almeida', GREATEST(CURDATE(), NOW() - INTERVAL 140 MINUTE), ''),
  (8, 3, 3, 3, 8, '11991234567', 'Av. Brasil, 1500, casa 2', 'Centro', '', 'Carlos Eduardo Lima', GREATEST(CURDATE(), NOW() - INTERVAL 160 MINUTE), ''),
  (9, 7, 8, 8, 9, '11936251478', 'Rua Tiradentes, 900', 'Centro', '', 'Roberto Almeida', CURDATE() - INTERVAL 1 DAY + INTERVAL '20:15' HOUR_MINUTE, ''),
  (10, 2, 2, 2, 10, '11987654321', 'Rua das Flores, 120, apto 32', 'Centro', '', 'Ana Paula Souza', CURDATE() - INTERVAL 1 DAY + INTERVAL '19:40' HOUR_MINUTE, ''),
  (11, 4, 5, 4, 11, '11976543210', 'Rua dos Ipês, 77', 'Centro', '', 'Fernanda Oliveira', CURDATE() - INTERVAL 3 DAY + INTERVAL '12:30' HOUR_MINUTE, ''),
  (12, 6, 7, 7, 12, '11947362514', 'Alameda dos Ipês, 32, bloco B, apto 104', 'Bela Vista', '', 'Mariana Costa', CURDATE() - INTERVAL 10 DAY + INTERVAL '21:05' HOUR_MINUTE, '')
ON DUPLICATE KEY UPDATE id = id;

INSERT INTO mt_cart (id, order_id, date_created, product_id, descricao_produto, valor_unit, qtd, total) VALUES
  (1, 1, GREATEST(CURDATE(), NOW() - INTERVAL 4 MINUTE), 3, 'X-Bacon', 24.90, 2, 49.80),
  (2, 1, GREATEST(CURDATE(), NOW() - INTERVAL 4 MINUTE), 12, 'Refrigerante lata 350 ml', 6.00, 2, 12.00),
  (3, 2, GREATEST(CURDATE(), NOW() - INTERVAL 18 MINUTE), 4, 'X-Tudo', 29.90, 1, 29.90),
  (4, 2, GREATEST(CURDATE(), NOW() - INTERVAL 18 MINUTE), 7, 'Batata frita', 22.00, 1, 22.00),
  (5, 2, GREATEST(CURDATE(), NOW() - INTERVAL 18 MINUTE), 13, 'Suco natural de laranja 500 ml', 9.00, 1, 9.00),
  (6, 3, GREATEST(CURDATE(), NOW() - INTERVAL 35 MINUTE), 10, 'Pão de queijo', 39.90, 0.5, 19.95),
  (7, 3, GREATEST(CURDATE(), NOW() - INTERVAL 35 MINUTE), 15, 'Caldo de cana', 12.00, 1.5, 18.00),
  (8, 4, GREATEST(CURDATE(), NOW() - INTERVAL 52 MINUTE), 8, 'Frango a passarinho', 34.90, 1, 34.90),
  (9, 4, GREATEST(CURDATE(), NOW() - INTERVAL 52 MINUTE), 12, 'Refrigerante lata 350 ml', 6.00, 3, 18.00),
  (10, 5, GREATEST(CURDATE(), NOW() - INTERVAL 95 MINUTE), 19, 'Açaí 500 ml', 19.90, 2, 39.80),
  (11, 5, GREATEST(CURDATE(), NOW() - INTERVAL 95 MINUTE), 17, 'Brigadeiro', 3.50, 4, 14.00),
  (12, 6, GREATEST(CURDATE(), NOW() - INTERVAL 12 MINUTE), 1, 'X-Burguer', 18.90, 2, 37.80),
  (13, 6, GREATEST(CURDATE(), NOW() - INTERVAL 12 MINUTE), 6, 'Cachorro-quente', 14.50, 1, 14.50),
  (14, 6, GREATEST(CURDATE(), NOW() - INTERVAL 12 MINUTE), 14, 'Água mineral 500 ml', 4.00, 3, 12.00),
  (15, 7, GREATEST(CURDATE(), NOW() - INTERVAL 140 MINUTE), 2, 'X-Salada', 20.90, 1, 20.90),
  (16, 7, GREATEST(CURDATE(), NOW() - INTERVAL 140 MINUTE), 16, 'Pudim de leite (fatia)', 9.00, 1, 9.00),
  (17, 8, GREATEST(CURDATE(), NOW() - INTERVAL 160 MINUTE), 9, 'Calabresa acebolada', 29.90, 1, 29.90),
  (18, 9, CURDATE() - INTERVAL 1 DAY + INTERVAL '20:15' HOUR_MINUTE, 4, 'X-Tudo', 29.90, 2, 59.80),
  (19, 9, CURDATE() - INTERVAL 1 DAY + INTERVAL '20:15' HOUR_MINUTE, 12, 'Refrigerante lata 350 ml', 6.00, 2, 12.00),
  (20, 10, CURDATE() - INTERVAL 1 DAY + INTERVAL '19:40' HOUR_MINUTE, 1, 'X-Burguer', 18.90, 1, 18.90),
  (21, 10, CURDATE() - INTERVAL 1 DAY + INTERVAL '19:40' HOUR_MINUTE, 20, 'Açaí a quilo', 49.90, 0.4, 19.96),
  (22, 11, CURDATE() - INTERVAL 3 DAY + INTERVAL '12:30' HOUR_MINUTE, 5, 'Misto quente', 12.00, 2, 24.00),
  (23, 11, CURDATE() - INTERVAL 3 DAY + INTERVAL '12:30' HOUR_MINUTE, 13, 'Suco natural de laranja 500 ml', 9.00, 2, 18.00),
  (24, 12, CURDATE() - INTERVAL 10 DAY + INTERVAL '21:05' HOUR_MINUTE, 3, 'X-Bacon', 24.90, 1, 24.90),
  (25, 12, CURDATE() - INTERVAL 10 DAY + INTERVAL '21:05' HOUR_MINUTE, 7, 'Batata frita', 22.00, 1, 22.00),
  (26, 12, CURDATE() - INTERVAL 10 DAY + INTERVAL '21:05' HOUR_MINUTE, 12, 'Refrigerante lata 350 ml', 6.00, 2, 12.00)
ON DUPLICATE KEY UPDATE id = id;

-- Customer bills: Roberto's open bill with today's and yesterday's orders
-- on credit, and Mariana's bill, already received.
INSERT INTO mt_bill_receive (id, client_id, date_created, last_modified, status, merchant_id) VALUES
  (1, 7, CURDATE() - INTERVAL 1 DAY + INTERVAL '20:15' HOUR_MINUTE, GREATEST(CURDATE(), NOW() - INTERVAL 140 MINUTE), 'Em aberto', {{merchant_id}}),
  (2, 6, CURDATE() - INTERVAL 10 DAY + INTERVAL '21:05' HOUR_MINUTE, CURDATE() - INTERVAL 2 DAY + INTERVAL '10:00' HOUR_MINUTE, 'Recebida', {{merchant_id}})
ON DUPLICATE KEY UPDATE id = id;

INSERT INTO mt_list_bill_receive (id, order_id, bill_receive_id) VALUES
  (1, 9, 1),
  (2, 7, 1),
  (3, 12, 2)
ON DUPLICATE KEY UPDATE id = id;
