-- Brivento shop tables.
--
-- Run with the shop's own schema as the default database, when the shop is
-- created and again for every shop at each data server start, so every
-- statement here must be repeatable. Later column additions go at the end as
-- ALTER TABLE ... ADD COLUMN IF NOT EXISTS.
--
-- Type rules used throughout:
--   * ids are INT AUTO_INCREMENT: an INSERT that gives NULL for id gets a
--     fresh id greater than every earlier one (read back with MAX(id));
--   * money is DECIMAL(12,2) (comes back as "12.50");
--   * quantities and stock are DOUBLE (2 comes back as "2", 1.5 as "1.5");
--   * moments are DATETIME (come back as "yyyy-mm-dd hh:mm:ss");
--   * every column but the id is nullable or has a default, so that the
--     desk's and the bot's INSERTs, which name only some columns, work under
--     STRICT_TRANS_TABLES;
--   * texts typed by people (names, notes, addresses, bot texts) are wide:
--     what a WhatsApp customer types ends up in several tables, and a value
--     too wide for one of them would make a strict-mode insert fail.
-- The collation is case-insensitive, so LIKE 'Sim' and LIKE '%PENDENTE%'
-- ignore case; BINARY comparisons stay case-sensitive.

-- Operators of the desk and their rights ("s" allows, "n" refuses).
CREATE TABLE IF NOT EXISTS mt_operator (
  id INT NOT NULL AUTO_INCREMENT,
  merchant_id INT NULL DEFAULT NULL,
  name VARCHAR(255) NULL DEFAULT NULL,
  `user` VARCHAR(100) NULL DEFAULT NULL,
  password VARCHAR(100) NULL DEFAULT NULL,
  level VARCHAR(100) NULL DEFAULT NULL,
  client_view VARCHAR(1) NULL DEFAULT 'n',
  client_insert VARCHAR(1) NULL DEFAULT 'n',
  client_update VARCHAR(1) NULL DEFAULT 'n',
  client_delete VARCHAR(1) NULL DEFAULT 'n',
  district_view VARCHAR(1) NULL DEFAULT 'n',
  district_insert VARCHAR(1) NULL DEFAULT 'n',
  district_update VARCHAR(1) NULL DEFAULT 'n',
  district_delete VARCHAR(1) NULL DEFAULT 'n',
  category_view VARCHAR(1) NULL DEFAULT 'n',
  category_insert VARCHAR(1) NULL DEFAULT 'n',
  category_update VARCHAR(1) NULL DEFAULT 'n',
  category_delete VARCHAR(1) NULL DEFAULT 'n',
  product_view VARCHAR(1) NULL DEFAULT 'n',
  product_insert VARCHAR(1) NULL DEFAULT 'n',
  product_update VARCHAR(1) NULL DEFAULT 'n',
  product_delete VARCHAR(1) NULL DEFAULT 'n',
  payment_view VARCHAR(1) NULL DEFAULT 'n',
  payment_insert VARCHAR(1) NULL DEFAULT 'n',
  payment_update VARCHAR(1) NULL DEFAULT 'n',
  payment_delete VARCHAR(1) NULL DEFAULT 'n',
  report_sale VARCHAR(1) NULL DEFAULT 'n',
  report_best_seller VARCHAR(1) NULL DEFAULT 'n',
  report_revenues VARCHAR(1) NULL DEFAULT 'n',
  bill_view VARCHAR(1) NULL DEFAULT 'n',
  bill_receive VARCHAR(1) NULL DEFAULT 'n',
  bill_detail VARCHAR(1) NULL DEFAULT 'n',
  bill_print VARCHAR(1) NULL DEFAULT 'n',
  PRIMARY KEY (id),
  KEY ix_operator_merchant_user (merchant_id, `user`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The shop's settings: one row per merchant.
CREATE TABLE IF NOT EXISTS mt_settings (
  id INT NOT NULL AUTO_INCREMENT,
  merchant_id INT NULL DEFAULT NULL,
  pre_visualizar_impressao VARCHAR(50) NULL DEFAULT 's',
  version VARCHAR(100) NULL DEFAULT '',
  bot_power VARCHAR(1) NULL DEFAULT 'n',
  bot_list_command VARCHAR(1) NULL DEFAULT 's',
  block_negative_stock VARCHAR(1) NULL DEFAULT 'n',
  count_stock VARCHAR(1) NULL DEFAULT 'n',
  PRIMARY KEY (id),
  UNIQUE KEY ux_settings_merchant (merchant_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The merchant's record; id is the merchant code. services holds the words
-- "entrega", "retirada" and "consumo" that switch the bot's delivery types on.
CREATE TABLE IF NOT EXISTS mt_merchant (
  id INT NOT NULL AUTO_INCREMENT,
  name VARCHAR(1000) NULL DEFAULT '',
  street VARCHAR(1000) NULL DEFAULT '',
  district VARCHAR(255) NULL DEFAULT '',
  phone1 VARCHAR(255) NULL DEFAULT '',
  phone2 VARCHAR(255) NULL DEFAULT '',
  msg_cupom TEXT NULL DEFAULT NULL,
  opening_hours TEXT NULL DEFAULT NULL,
  services VARCHAR(255) NULL DEFAULT 'entrega retirada consumo',
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The bot's message templates: one row per merchant. "\n" in a text is the two
-- characters backslash and n (a line break on WhatsApp).
CREATE TABLE IF NOT EXISTS mt_bot_message_default (
  id INT NOT NULL AUTO_INCREMENT,
  merchant_id INT NULL DEFAULT NULL,
  msg_apresentacao TEXT NULL DEFAULT NULL,
  msg_menu_inicial TEXT NULL DEFAULT NULL,
  msg_final TEXT NULL DEFAULT NULL,
  msg_produto_add TEXT NULL DEFAULT NULL,
  msg_menu_pos_compra TEXT NULL DEFAULT NULL,
  msg_solicita_nome_cliente TEXT NULL DEFAULT NULL,
  msg_confirma_nome_cliente TEXT NULL DEFAULT NULL,
  msg_menu_tipo_retirada TEXT NULL DEFAULT NULL,
  msg_menu_bairro TEXT NULL DEFAULT NULL,
  msg_menu_confirma_endereco TEXT NULL DEFAULT NULL,
  msg_menu_cadastro_endereco TEXT NULL DEFAULT NULL,
  msg_menu_pagamento TEXT NULL DEFAULT NULL,
  msg_menu_confirma_troco TEXT NULL DEFAULT NULL,
  msg_menu_cadastra_troco TEXT NULL DEFAULT NULL,
  msg_menu_observacao TEXT NULL DEFAULT NULL,
  msg_menu_confirma_pedido TEXT NULL DEFAULT NULL,
  msg_menu_categoria TEXT NULL DEFAULT NULL,
  msg_menu_produto TEXT NULL DEFAULT NULL,
  msg_menu_quantidade TEXT NULL DEFAULT NULL,
  msg_pedido_confirmado TEXT NULL DEFAULT NULL,
  msg_pedido_cancelado TEXT NULL DEFAULT NULL,
  msg_falar_atendente TEXT NULL DEFAULT NULL,
  cardapio_diario TEXT NULL DEFAULT NULL,
  msg_forma_pagamento TEXT NULL DEFAULT NULL,
  msg_status_em_preparo TEXT NULL DEFAULT NULL,
  msg_status_pronto TEXT NULL DEFAULT NULL,
  msg_status_saiu_entrega TEXT NULL DEFAULT NULL,
  msg_status_entregue TEXT NULL DEFAULT NULL,
  msg_status_cancelado TEXT NULL DEFAULT NULL,
  PRIMARY KEY (id),
  UNIQUE KEY ux_bot_message_merchant (merchant_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- One conversation record per WhatsApp chat. message_id holds the timestamp of
-- the last message answered, as text. cmd_catg_select and cmd_prod_select keep
-- the option number the customer typed, as typed (digits of any length).
CREATE TABLE IF NOT EXISTS mt_bot_interaction (
  id INT NOT NULL AUTO_INCREMENT,
  message_id VARCHAR(50) NULL DEFAULT '',
  merchant_id INT NULL DEFAULT NULL,
  district_id INT NULL DEFAULT 0,
  category_select INT NULL DEFAULT 0,
  cmd_catg_select VARCHAR(255) NULL DEFAULT '0',
  product_select INT NULL DEFAULT 0,
  cmd_prod_select VARCHAR(255) NULL DEFAULT '0',
  number_whatsapp VARCHAR(100) NULL DEFAULT NULL,
  date_created DATETIME NULL DEFAULT NULL,
  last_modified DATETIME NULL DEFAULT NULL,
  stage VARCHAR(50) NULL DEFAULT '',
  name TEXT NULL DEFAULT NULL,
  address TEXT NULL DEFAULT NULL,
  PRIMARY KEY (id),
  KEY ix_bot_interaction_number (number_whatsapp, merchant_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- A customer's order while the bot takes it.
CREATE TABLE IF NOT EXISTS mt_bot_order_temp (
  id INT NOT NULL AUTO_INCREMENT,
  number_whatsapp VARCHAR(100) NULL DEFAULT NULL,
  merchant_id INT NULL DEFAULT NULL,
  payment_id INT NULL DEFAULT 0,
  address_id INT NULL DEFAULT 0,
  date_created DATETIME NULL DEFAULT NULL,
  type_out VARCHAR(50) NULL DEFAULT '',
  remark TEXT NULL DEFAULT NULL,
  delivery_fee DECIMAL(12,2) NULL DEFAULT 0,
  subtotal DECIMAL(12,2) NULL DEFAULT 0,
  total DECIMAL(12,2) NULL DEFAULT 0,
  paid_out DECIMAL(12,2) NULL DEFAULT 0,
  change_money DECIMAL(12,2) NULL DEFAULT 0,
  PRIMARY KEY (id),
  KEY ix_bot_order_temp_number (number_whatsapp, merchant_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The cart lines of a bot order in progress.
CREATE TABLE IF NOT EXISTS mt_bot_cart_temp (
  id INT NOT NULL AUTO_INCREMENT,
  order_id INT NULL DEFAULT NULL,
  description VARCHAR(500) NULL DEFAULT '',
  type_unit VARCHAR(10) NULL DEFAULT 'UN',
  qty DOUBLE NULL DEFAULT 0,
  product_id INT NULL DEFAULT NULL,
  product_value DECIMAL(12,2) NULL DEFAULT 0,
  total DECIMAL(12,2) NULL DEFAULT 0,
  PRIMARY KEY (id),
  KEY ix_bot_cart_temp_order (order_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Registries. command is the code customers type; active is "Sim" or "Não".
CREATE TABLE IF NOT EXISTS mt_category (
  id INT NOT NULL AUTO_INCREMENT,
  command INT NULL DEFAULT 0,
  name VARCHAR(255) NULL DEFAULT '',
  detail VARCHAR(1000) NULL DEFAULT '',
  active VARCHAR(50) NULL DEFAULT 'Sim',
  merchant_id INT NULL DEFAULT NULL,
  PRIMARY KEY (id),
  KEY ix_category_merchant (merchant_id, command)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Products; type_unit "UN" (units), "KG" or "LT"; qtd is the stock on hand.
CREATE TABLE IF NOT EXISTS mt_product (
  id INT NOT NULL AUTO_INCREMENT,
  command INT NULL DEFAULT 0,
  name VARCHAR(255) NULL DEFAULT '',
  detail VARCHAR(1000) NULL DEFAULT '',
  value DECIMAL(12,2) NULL DEFAULT 0,
  active VARCHAR(50) NULL DEFAULT 'Sim',
  category_id INT NULL DEFAULT NULL,
  qtd DOUBLE NULL DEFAULT 0,
  type_unit VARCHAR(10) NULL DEFAULT 'UN',
  merchant_id INT NULL DEFAULT NULL,
  PRIMARY KEY (id),
  KEY ix_product_merchant (merchant_id, command),
  KEY ix_product_category (category_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Payment methods; id 1 is cash ("Dinheiro"), id 2 on account ("A prazo").
CREATE TABLE IF NOT EXISTS mt_payment (
  id INT NOT NULL AUTO_INCREMENT,
  command INT NULL DEFAULT 0,
  name VARCHAR(255) NULL DEFAULT '',
  taxa DECIMAL(12,2) NULL DEFAULT 0,
  active VARCHAR(50) NULL DEFAULT 'Sim',
  merchant_id INT NULL DEFAULT NULL,
  PRIMARY KEY (id),
  KEY ix_payment_merchant (merchant_id, command)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Delivery districts with their fee (tax); "S/B" stands for no district.
CREATE TABLE IF NOT EXISTS mt_district (
  id INT NOT NULL AUTO_INCREMENT,
  command INT NULL DEFAULT 0,
  name VARCHAR(255) NULL DEFAULT '',
  tax DECIMAL(12,2) NULL DEFAULT 0,
  active VARCHAR(50) NULL DEFAULT 'Sim',
  merchant_id INT NULL DEFAULT NULL,
  PRIMARY KEY (id),
  KEY ix_district_merchant (merchant_id, command)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Customers. The name may come from WhatsApp as the customer typed it, of
-- any length.
CREATE TABLE IF NOT EXISTS mt_client (
  id INT NOT NULL AUTO_INCREMENT,
  name TEXT NULL DEFAULT NULL,
  obs TEXT NULL DEFAULT NULL,
  merchant_id INT NULL DEFAULT NULL,
  PRIMARY KEY (id),
  KEY ix_client_merchant_name (merchant_id, name(100))
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- A customer's phones: bare digits (or "S/T"); major "s" on the main one.
CREATE TABLE IF NOT EXISTS mt_client_phone (
  id INT NOT NULL AUTO_INCREMENT,
  client_id INT NULL DEFAULT NULL,
  phone VARCHAR(50) NULL DEFAULT '',
  major VARCHAR(1) NULL DEFAULT 'n',
  PRIMARY KEY (id),
  KEY ix_client_phone_client (client_id),
  KEY ix_client_phone_phone (phone)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- A customer's addresses (free text, possibly several lines) with their
-- district; major "s" on the main one.
CREATE TABLE IF NOT EXISTS mt_client_address (
  id INT NOT NULL AUTO_INCREMENT,
  client_id INT NULL DEFAULT NULL,
  address TEXT NULL DEFAULT NULL,
  district_id INT NULL DEFAULT NULL,
  major VARCHAR(1) NULL DEFAULT 'n',
  PRIMARY KEY (id),
  KEY ix_client_address_client (client_id),
  KEY ix_client_address_district (district_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Orders. input_type is the operator's name for desk orders, "Bot" for the
-- bot's; tipo_saida is "Entrega", "Retirada" or "Mesa".
CREATE TABLE IF NOT EXISTS mt_order (
  id INT NOT NULL AUTO_INCREMENT,
  merchant_id INT NULL DEFAULT NULL,
  client_id INT NULL DEFAULT NULL,
  payment_id INT NULL DEFAULT NULL,
  status VARCHAR(255) NULL DEFAULT 'Pendente',
  tipo_saida VARCHAR(255) NULL DEFAULT '',
  date_created DATETIME NULL DEFAULT NULL,
  last_modified DATETIME NULL DEFAULT NULL,
  check_bot VARCHAR(1) NULL DEFAULT 'n',
  input_type VARCHAR(255) NULL DEFAULT '',
  desconto DECIMAL(12,2) NULL DEFAULT 0,
  acrescimo DECIMAL(12,2) NULL DEFAULT 0,
  pago DECIMAL(12,2) NULL DEFAULT 0,
  troco DECIMAL(12,2) NULL DEFAULT 0,
  subtotal DECIMAL(12,2) NULL DEFAULT 0,
  valor_total DECIMAL(12,2) NULL DEFAULT 0,
  qty_items INT NULL DEFAULT 0,
  delivery_fee DECIMAL(12,2) NULL DEFAULT 0,
  PRIMARY KEY (id),
  KEY ix_order_merchant_date (merchant_id, date_created),
  KEY ix_order_client (client_id, merchant_id),
  KEY ix_order_payment (payment_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- What one order was placed with (name, phone, address, district, notes,
-- table), as shown on the panel and printed on the receipt.
CREATE TABLE IF NOT EXISTS mt_delivery_info (
  id INT NOT NULL AUTO_INCREMENT,
  client_id INT NULL DEFAULT NULL,
  client_address_id INT NULL DEFAULT 0,
  client_phone_id INT NULL DEFAULT 0,
  order_id INT NULL DEFAULT NULL,
  phone VARCHAR(50) NULL DEFAULT '',
  address TEXT NULL DEFAULT NULL,
  district_name VARCHAR(255) NULL DEFAULT '',
  obs TEXT NULL DEFAULT NULL,
  client_name TEXT NULL DEFAULT NULL,
  date_created DATETIME NULL DEFAULT NULL,
  num_mesa VARCHAR(50) NULL DEFAULT '',
  PRIMARY KEY (id),
  KEY ix_delivery_info_order (order_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The lines of an order.
CREATE TABLE IF NOT EXISTS mt_cart (
  id INT NOT NULL AUTO_INCREMENT,
  order_id INT NULL DEFAULT NULL,
  date_created DATETIME NULL DEFAULT NULL,
  product_id INT NULL DEFAULT NULL,
  descricao_produto VARCHAR(500) NULL DEFAULT '',
  valor_unit DECIMAL(12,2) NULL DEFAULT 0,
  qtd DOUBLE NULL DEFAULT 0,
  total DECIMAL(12,2) NULL DEFAULT 0,
  PRIMARY KEY (id),
  KEY ix_cart_order (order_id),
  KEY ix_cart_product (product_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Customer bills (accounts receivable): status "Em aberto" or "Recebida".
CREATE TABLE IF NOT EXISTS mt_bill_receive (
  id INT NOT NULL AUTO_INCREMENT,
  client_id INT NULL DEFAULT NULL,
  date_created DATETIME NULL DEFAULT NULL,
  last_modified DATETIME NULL DEFAULT NULL,
  status VARCHAR(50) NULL DEFAULT 'Em aberto',
  merchant_id INT NULL DEFAULT NULL,
  -- The customer while the bill is open, else NULL: at most one open bill
  -- per customer. The desk opens a bill when it finds none with orders and
  -- then charges the order to "the" open bill of the customer through a
  -- sub-select, which would fail for good once a customer had two.
  open_client_id INT AS (IF(status = 'Em aberto', client_id, NULL)) PERSISTENT,
  PRIMARY KEY (id),
  UNIQUE KEY ux_bill_receive_open (merchant_id, open_client_id),
  KEY ix_bill_receive_merchant (merchant_id, status),
  KEY ix_bill_receive_client (client_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The orders charged to a bill.
CREATE TABLE IF NOT EXISTS mt_list_bill_receive (
  id INT NOT NULL AUTO_INCREMENT,
  order_id INT NULL DEFAULT NULL,
  bill_receive_id INT NULL DEFAULT NULL,
  PRIMARY KEY (id),
  KEY ix_list_bill_receive_bill (bill_receive_id),
  KEY ix_list_bill_receive_order (order_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The reports (sales by payment method, best sellers, the revenue board, sales per day) read the
-- orders of a date range, their status, payment method and amounts, and their lines' products and
-- amounts, from these indexes alone, without reading the rows.
ALTER TABLE mt_order ADD INDEX IF NOT EXISTS ix_order_report_date
  (merchant_id, date_created, status, payment_id, valor_total, subtotal);
ALTER TABLE mt_order ADD INDEX IF NOT EXISTS ix_order_report_payment
  (merchant_id, payment_id, date_created, status, valor_total);
ALTER TABLE mt_cart ADD INDEX IF NOT EXISTS ix_cart_report (order_id, product_id, qtd, total);

-- The shop's weekly opening hours, read by the bot and the orders panel:
-- opening_schedule is empty (no schedule: the bot shows the free text
-- opening_hours) or the seven days from Monday,
-- "seg=11:00-15:00,18:00-23:00;ter=;...;dom=18:00-02:00" (an empty day is
-- closed; an interval whose end is not after its start closes the next day),
-- in the IANA time zone time_zone. With bot_out_of_hours 's' a customer who
-- writes while the shop is closed gets msg_fora_horario instead of the menus.
ALTER TABLE mt_merchant ADD COLUMN IF NOT EXISTS opening_schedule TEXT NULL DEFAULT NULL;
ALTER TABLE mt_merchant ADD COLUMN IF NOT EXISTS time_zone VARCHAR(64) NULL DEFAULT 'America/Sao_Paulo';
ALTER TABLE mt_settings ADD COLUMN IF NOT EXISTS bot_out_of_hours VARCHAR(1) NULL DEFAULT 'n';
ALTER TABLE mt_bot_message_default ADD COLUMN IF NOT EXISTS msg_fora_horario TEXT NULL DEFAULT
  'Olá! No momento estamos fechados. 😴\nVoltamos a atender [proxima_abertura].\n\n*Nosso horário:*\n[horarios]';

-- Which desk's bot answers the shop's WhatsApp: the one whose holder_token
-- holds the lease until expires_at (UTC, the database's clock). Every desk
-- renews or takes it with one conditional UPDATE; holder is the desk's name
-- that the other desks show.
CREATE TABLE IF NOT EXISTS mt_bot_lease (
  merchant_id INT NOT NULL,
  holder VARCHAR(100) NULL DEFAULT '',
  holder_token VARCHAR(64) NULL DEFAULT '',
  expires_at DATETIME(3) NULL DEFAULT NULL,
  -- Counts the takes and renewals, so that every one changes the row and its
  -- affected rows say "held" even when two fall in one millisecond.
  renewals BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (merchant_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The ids of a chat's last messages the bot answered (blank-separated, newest
-- last), stored with its stage, so that a desk taking the bot over answers
-- none of them again.
ALTER TABLE mt_bot_interaction ADD COLUMN IF NOT EXISTS handled_ids TEXT NULL DEFAULT NULL;
-- Pix at the order. The shop's Pix key: its kind ('cpf', 'cnpj', 'celular', 'email' or
-- 'aleatoria'; empty while the shop takes no Pix), the key as the Pix directory holds it, and the
-- receiver's name and city as the code carries them (the desk checks them before storing). A
-- payment method marked pix 's' is paid by Pix: the bot sends the order's "Pix copia e cola" code
-- after the confirmation, followed by msg_pagamento_pix when the shop wrote one; the receipt and
-- the order form's payment window show the code as a QR code.
ALTER TABLE mt_settings
  ADD COLUMN IF NOT EXISTS pix_key_type VARCHAR(20) NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS pix_key VARCHAR(255) NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS pix_name VARCHAR(255) NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS pix_city VARCHAR(255) NULL DEFAULT '';
ALTER TABLE mt_payment ADD COLUMN IF NOT EXISTS pix VARCHAR(1) NULL DEFAULT 'n';
ALTER TABLE mt_bot_message_default ADD COLUMN IF NOT EXISTS msg_pagamento_pix TEXT NULL DEFAULT NULL;

-- Every new order carries a key made when it was started (at the desk, or when the bot's temporary
-- order was created): a save repeated after its answer was lost finds the order under its key instead
-- of storing it twice. Orders stored before keys existed keep NULL.
ALTER TABLE mt_order ADD COLUMN IF NOT EXISTS order_key VARCHAR(64) NULL DEFAULT NULL;
ALTER TABLE mt_order ADD UNIQUE INDEX IF NOT EXISTS ux_order_key (merchant_id, order_key);
ALTER TABLE mt_bot_order_temp ADD COLUMN IF NOT EXISTS order_key VARCHAR(64) NULL DEFAULT NULL;
-- A received bill is final: the value it was received with, stored when it is received. NULL for an
-- open bill (its value is its live orders') and for bills received before it was stored.
ALTER TABLE mt_bill_receive ADD COLUMN IF NOT EXISTS valor_recebido DECIMAL(12,2) NULL DEFAULT NULL;
