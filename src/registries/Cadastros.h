#pragma once
// Opening the registries from the main window's tiles: each asks its view right, loads its list
// in a background query and shows its screen modally over caller (the main window).
//   TfrmPrincipal wires them:  DefineTile(Tile::Bairros, [](TfrmPrincipal& p) { AbreBairros(&p, p.queries());
//   });

class BackgroundQueries;
class QWidget;

void AbreClientes(QWidget* caller, BackgroundQueries& queries);
void AbreBairros(QWidget* caller, BackgroundQueries& queries);
void AbreCategorias(QWidget* caller, BackgroundQueries& queries);
void AbreProdutos(QWidget* caller, BackgroundQueries& queries);
void AbrePagamentos(QWidget* caller, BackgroundQueries& queries);
