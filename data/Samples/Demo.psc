<?xml version="1.0"  encoding="UTF-8"?>
<cart exe_version="0.1.0.0" product_version="0.1.0" product_name="photoorder" original_filename="photoorder" exe_name="photoorder" picture_foldername="Demo-files">
  <item saveinalbum="0" cartdispname="" id="Prints.10" psc_version="1.1" printfitting="pfoCut" display_name_after_product_deletion="10 x 15 cm" productid="Prints.10" quantity="2">
    <multi_page_def read_direction="LeftToRight" renderer_version="-1" version="1.1" picture_foldername="Demo-files" document_class="TMultiPageDef">
      <param_declarations/>
      <page_def client_h_center="0" client_v_center="0" client_h_size="0" client_v_size="0" page_background_color="536870911" max_view_width="450">
        <photo_def/>
        <print_def client_h_center="0" client_v_center="0" client_h_size="0" client_v_size="0" backend_picture_unit="true" ostrevo_enabled="true">
          <picture_def client_h_center="0" client_v_center="0" client_h_size="0" client_v_size="0">
            <photo_def client_h_center="0" client_v_center="0" client_h_size="0" client_v_size="0" pos_align="8">
              <file filename="File_001.jpg" original_filename="Harbour.jpg" width="480" height="320" backend_image_optimization="true"/>
              <relative_position_data/>
            </photo_def>
          </picture_def>
        </print_def>
      </page_def>
    </multi_page_def>
  </item>
  <item saveinalbum="0" cartdispname="" id="Prints.13" psc_version="1.1" printfitting="pfoCut" display_name_after_product_deletion="13 x 18 cm" productid="Prints.13" quantity="1">
    <multi_page_def read_direction="LeftToRight" renderer_version="-1" version="1.1" picture_foldername="Demo-files" document_class="TMultiPageDef">
      <param_declarations/>
      <page_def client_h_center="0" client_v_center="0" client_h_size="0" client_v_size="0" page_background_color="536870911" max_view_width="450">
        <photo_def/>
        <print_def client_h_center="0" client_v_center="0" client_h_size="0" client_v_size="0" backend_picture_unit="true" ostrevo_enabled="true">
          <picture_def client_h_center="0" client_v_center="0" client_h_size="0" client_v_size="0">
            <photo_def client_h_center="0" client_v_center="0" client_h_size="0" client_v_size="0" pos_align="8">
              <file filename="File_002.jpg" original_filename="Meadow.jpg" width="480" height="320" backend_image_optimization="true"/>
              <relative_position_data/>
            </photo_def>
          </picture_def>
        </print_def>
      </page_def>
    </multi_page_def>
  </item>
  <item saveinalbum="0" id="Mirelune.Cards" psc_version="1.1" display_name_after_product_deletion="Birthday card" productid="Mirelune.Cards.Birthday" quantity="1">
    <multi_page_def read_direction="LeftToRight" product_id="Mirelune.Cards.Birthday" renderer_version="-1" version="1.1" picture_foldername="Demo-files" document_class="TMultiPageDef">
      <param_declarations/>
      <page_def client_h_center="0" client_v_center="0" client_h_size="0" client_v_size="0" tag="101" fixed_layout_mode="2" page_background_color="536870911" max_view_width="450">
        <photo_def/>
      </page_def>
      <page_def client_h_center="0" client_v_center="0" client_h_size="0" client_v_size="0" tag="102" fixed_layout_mode="2" page_background_color="536870911" max_view_width="450">
        <photo_def/>
      </page_def>
    </multi_page_def>
  </item>
  <misc/>
</cart>
